/*
 * Finds the directory of the binary that holds this function through dladdr, falling back to the
 * program's directory when the lookup fails.
 */
#include "module_directory.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

QString moduleDirectory()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&moduleDirectory), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}
