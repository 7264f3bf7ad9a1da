#include "home_screen.h"

#include "navigator.h"

namespace {
const char *const kTabScreens[] = {"ListScreen", "TutorialListScreen", "CalendarScreen", "ProfileScreen"};
}

HomeScreenState::HomeScreenState(QObject *parent)
    : QObject(parent)
{
}

QUrl HomeScreenState::screenUrl() const
{
    return QUrl(Navigator::screenUrl(QString::fromLatin1(kTabScreens[m_selectedIndex])));
}

void HomeScreenState::onItemTapped(int index)
{
    if (index < 0 || index > kProfileTab)
        return;
    if (index == m_selectedIndex) {
        // The profile reloads the user on every tap of "我的"; the other tabs stay as they are.
        if (index == kProfileTab)
            Q_EMIT screenRenewRequested();
        return;
    }
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
}
