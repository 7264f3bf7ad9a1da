# profile: the profile tab, profile editing, usage records and the user list.
mirelune_area(profile
  SOURCES
    edit_profile_screen.h edit_profile_screen.cpp
    profile_screen.h profile_screen.cpp
    usage_records_screen.h usage_records_screen.cpp
    users_screen.h users_screen.cpp
  QML
    EditProfileScreen.qml
    ExportFileDialog.qml
    ProfileMenuRow.qml
    ProfileScreen.qml
    UsageRecordCard.qml
    UsageRecordsScreen.qml
    UserCard.qml
    UsersScreen.qml
)
