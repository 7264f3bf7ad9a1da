#pragma once
// The process-wide services, built once by the entry point; the one way C++ code reaches them.
#include "mirelune_export.h"

class AuthService;
class Messages;
class Navigator;

namespace Services {

// The session: the signed-in user, the token pair and the account operations.
MIRELUNE_EXPORT AuthService &auth();
// The root navigator; null while none exists (tests without a root).
MIRELUNE_EXPORT Navigator *navigator();
// The one message bar.
MIRELUNE_EXPORT Messages &messages();

} // namespace Services
