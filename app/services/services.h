#pragma once
// The process-wide services, built once by the entry point; the one way C++ code reaches them.
// QML reaches the same objects as the singletons AuthService, Navigator and Messages.
#include "mirelune_export.h"

class AuthService;
class HttpTransport;
class Messages;
class Navigator;

namespace Services {

// The session: the signed-in user, the token pair and the account operations.
MIRELUNE_EXPORT AuthService &auth();
// The root navigator; null while none exists (tests without a root).
MIRELUNE_EXPORT Navigator *navigator();
// The one message bar.
MIRELUNE_EXPORT Messages &messages();
// The network manager and limits every request goes through (HttpClient).
MIRELUNE_EXPORT HttpTransport &transport();

// What the entry point built (a test builds its own). The objects stay owned by their builder.
struct Set {
    AuthService *auth = nullptr;
    Navigator *navigator = nullptr;
    Messages *messages = nullptr;
    HttpTransport *transport = nullptr;
};
// Makes set the services handed out from now on; yields the set it replaces.
MIRELUNE_EXPORT Set install(const Set &set);
MIRELUNE_EXPORT Set installed();

} // namespace Services
