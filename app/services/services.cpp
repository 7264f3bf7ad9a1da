#include "services.h"

#include "auth_service.h"
#include "messages.h"
#include "navigator.h"

namespace Services {

AuthService &auth()
{
    return AuthService::instance();
}

Navigator *navigator()
{
    return authNavigatorKey();
}

Messages &messages()
{
    return Messages::instance();
}

} // namespace Services
