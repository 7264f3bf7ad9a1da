#pragma once
// Captures every console line of a test run: tests read them, and at exit they are appended
// to the run's console log so a last test can check that no secret was ever printed.
#include <QStringList>

namespace ConsoleCapture {

// Call from initTestCase(): QTest replaces any handler installed before it runs.
void install();
QStringList lines();
void clear();
bool contains(const QString &fragment);
int count(const QString &fragment);

} // namespace ConsoleCapture
