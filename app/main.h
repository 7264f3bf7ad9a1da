#pragma once
// The library's entry point: the host calls it once with the view it created.
#include "mirelune_export.h"

class QQuickView;

// Builds the services (origins, session, navigator, message bar), restores the stored session,
// then installs the root "TovelaneApp" into the view. The view carries the preference store
// under the name "SharedPreferencesPlugin".
extern "C" MIRELUNE_EXPORT void mirelune_main(QQuickView *view);

// Locale, translations, fonts and the controls style; safe to call more than once.
MIRELUNE_EXPORT void mirelune_setup_application();

// Installs the root into a view, over the installed services (Services::install); the first route
// is "/" when a session was restored, else "/login". (Used by main and by tests.)
MIRELUNE_EXPORT void mirelune_install_root(QQuickView *view);
