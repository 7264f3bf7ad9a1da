# shell: the root view, the session restore, the message bar and the home screen with its tabs.
mirelune_area(shell
  SOURCES
    home_screen.h home_screen.cpp
  QML
    BottomNavBar.qml
    HomeScreen.qml
    MessageBar.qml
    SessionRestoreView.qml
    TovelaneApp.qml
)
