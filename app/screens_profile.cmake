# profile: screens and widgets of this area (append sources, QML files and resources).
target_sources(mirelune_app PRIVATE
  screens/profile_screen.h screens/profile_screen.cpp
  screens/edit_profile_screen.h screens/edit_profile_screen.cpp
  screens/usage_records_screen.h screens/usage_records_screen.cpp
  screens/users_screen.h screens/users_screen.cpp
)
list(APPEND MIRELUNE_QML_FILES
  screens/EditProfileScreen.qml
  screens/UsageRecordsScreen.qml
  widgets/ConfirmDialog.qml
  widgets/ProfileMenuRow.qml
  widgets/PageAppBar.qml
  widgets/UsageRecordCard.qml
  widgets/UserCard.qml
)
