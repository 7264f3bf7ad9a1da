# widgets: the controls every area shares (buttons, icon, dialogs, fields, shadow) and the theme.
mirelune_area(widgets
  SOURCES
    keyboard_focus_item.h keyboard_focus_item.cpp
    theme.h
  QML
    BusyRing.qml
    ConfirmDialog.qml
    CustomLoadingAnimation.qml
    DialogButton.qml
    FocusFlickable.qml
    FormField.qml
    LinkButton.qml
    PageAppBar.qml
    PlainButton.qml
    PrimaryButton.qml
    ScrollHandle.qml
    SoftShadow.qml
    SwitchTrack.qml
    TermsDialog.qml
    TumblerWheel.qml
)
