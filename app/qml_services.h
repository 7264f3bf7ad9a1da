#pragma once
// QML's way to the services the entry point built: the singletons AuthService, Navigator and
// Messages hand out the objects Services:: gives C++ code, never objects of their own.
#include "auth_service.h"
#include "messages.h"
#include "navigator.h"
#include "services.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace QmlServices {
// The engine must not delete what the entry point owns.
template<typename T>
T *keptByCpp(T *object)
{
    if (object)
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
} // namespace QmlServices

struct AuthServiceSingleton {
    Q_GADGET
    QML_FOREIGN(AuthService)
    QML_NAMED_ELEMENT(AuthService)
    QML_SINGLETON

public:
    static AuthService *create(QQmlEngine *, QJSEngine *) { return QmlServices::keptByCpp(&Services::auth()); }
};

struct NavigatorSingleton {
    Q_GADGET
    QML_FOREIGN(Navigator)
    QML_NAMED_ELEMENT(Navigator)
    QML_SINGLETON

public:
    static Navigator *create(QQmlEngine *, QJSEngine *) { return QmlServices::keptByCpp(Services::navigator()); }
};

struct MessagesSingleton {
    Q_GADGET
    QML_FOREIGN(Messages)
    QML_NAMED_ELEMENT(Messages)
    QML_SINGLETON

public:
    static Messages *create(QQmlEngine *, QJSEngine *) { return QmlServices::keptByCpp(&Services::messages()); }
};
