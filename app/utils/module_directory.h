#pragma once
// Where the parts loaded at first use (the keyring backend, the article renderer's QML module)
// sit: beside this library, or, linked statically, beside the program.
#include <QString>

QString moduleDirectory();
