/*
 * Sends every Qt message through one handler that appends it to two lists under a mutex, then
 * passes it to whichever handler was installed before. Tests read and clear the captured list; the
 * other is never cleared and is appended to the file named by MIRELUNE_CONSOLE_LOG at process
 * exit.
 */
#include "console_capture.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QtGlobal>

namespace {

QMutex mutex;
QStringList captured;
QStringList everything;
QtMessageHandler previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&mutex);
        captured.append(message);
        everything.append(message);
    }
    if (previous)
        previous(type, context, message);
}

void flush()
{
    const QByteArray path = qgetenv("MIRELUNE_CONSOLE_LOG");
    if (path.isEmpty())
        return;
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        QMutexLocker lock(&mutex);
        for (const QString &line : std::as_const(everything))
            file.write(line.toUtf8() + '\n');
    }
}

} // namespace

void ConsoleCapture::install()
{
    // Guards against a second install, which would make the handler its own previous handler.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previous = qInstallMessageHandler(handler);
    std::atexit(flush);
}

QStringList ConsoleCapture::lines()
{
    QMutexLocker lock(&mutex);
    return captured;
}

void ConsoleCapture::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}

bool ConsoleCapture::contains(const QString &fragment)
{
    return count(fragment) > 0;
}

int ConsoleCapture::count(const QString &fragment)
{
    QMutexLocker lock(&mutex);
    int n = 0;
    for (const QString &line : std::as_const(captured))
        n += line.contains(fragment) ? 1 : 0;
    return n;
}
