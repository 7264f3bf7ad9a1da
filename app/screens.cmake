# Screens and widgets: C++ state objects and their views.
target_sources(mirelune_app PRIVATE
)
list(APPEND MIRELUNE_QML_FILES
  screens/HomeScreen.qml
  screens/LoginScreen.qml
  screens/RegisterScreen.qml
  screens/ProfileScreen.qml
  screens/UsersScreen.qml
)
