// JwtUtils on arbitrary tokens: answers or nullopt, nothing else.
#include "jwt_utils.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString token = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)JwtUtils::getUserIdFromToken(token);
    (void)JwtUtils::getExpiresInFromToken(token);
    return 0;
}
