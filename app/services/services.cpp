/*
 * Keeps the one installed Set of service pointers; auth, messages and transport end the process
 * when theirs is null, while navigator may return null.
 */
#include "services.h"

#include <QtGlobal>

namespace Services {

namespace {
Set current;
} // namespace

AuthService &auth()
{
    if (!current.auth)
        qFatal("Services::auth() before the entry point (or the test) installed the services");
    return *current.auth;
}

Navigator *navigator()
{
    return current.navigator;
}

Messages &messages()
{
    if (!current.messages)
        qFatal("Services::messages() before the entry point (or the test) installed the services");
    return *current.messages;
}

HttpTransport &transport()
{
    if (!current.transport)
        qFatal("Services::transport() before the entry point (or the test) installed the services");
    return *current.transport;
}

// Replaces all four pointers together; passing the returned set back to install restores the
// earlier one.
Set install(const Set &set)
{
    const Set previous = current;
    current = set;
    return previous;
}

Set installed()
{
    return current;
}

} // namespace Services
