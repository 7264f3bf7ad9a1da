# Screens and widgets: C++ state objects and their views.
target_sources(mirelune_app PRIVATE
  screens/account_checks.h screens/account_checks.cpp
  screens/form_state.h screens/form_state.cpp
  screens/sms_countdown.h screens/sms_countdown.cpp
  screens/sms_code_request.h screens/sms_code_request.cpp
  screens/terms_dialog_state.h screens/terms_dialog_state.cpp
  screens/login_screen.h screens/login_screen.cpp
  screens/register_screen.h screens/register_screen.cpp
  screens/forgot_password_screen.h screens/forgot_password_screen.cpp
  screens/home_screen.h screens/home_screen.cpp
  widgets/custom_loading_animation.h widgets/custom_loading_animation.cpp
  widgets/logo_mark.h widgets/logo_mark.cpp
  widgets/icon_glyph.h widgets/icon_glyph.cpp
  widgets/icon_mark.h widgets/icon_mark.cpp
)

# The shared ground of every screen: the list model, the single-load state, the status view.
target_sources(mirelune_app PRIVATE
  models/paged_list_model.h models/paged_list_model.cpp
  models/load_state.h models/load_state.cpp
)
list(APPEND MIRELUNE_QML_FILES
  screens/HomeScreen.qml
  screens/LoginScreen.qml
  screens/RegisterScreen.qml
  screens/ForgotPasswordScreen.qml
  screens/ListScreen.qml
  screens/TutorialListScreen.qml
  screens/CalendarScreen.qml
  screens/ProfileScreen.qml
  screens/UsersScreen.qml
  widgets/Icon.qml
  widgets/PlainButton.qml
  widgets/SoftShadow.qml
  widgets/BottomNavBar.qml
  widgets/CustomAppBar.qml
  widgets/CustomLoadingAnimation.qml
  widgets/AccountHeader.qml
  widgets/ErrorBanner.qml
  widgets/FormField.qml
  widgets/LinkButton.qml
  widgets/AgreementRow.qml
  widgets/PrimaryButton.qml
  widgets/CodeButton.qml
  widgets/TermsDialog.qml
  widgets/AccountPage.qml
  widgets/AccountField.qml
  widgets/PasswordField.qml
  widgets/CodeRow.qml
  widgets/TermsOpener.qml
  widgets/StatusView.qml
  widgets/BusyDots.qml
)
# The logo's raw pixels, uncompressed: LogoMark draws straight from the resource's bytes.
qt_add_resources(mirelune_app mirelune_logo PREFIX /Mirelune BASE ${CMAKE_CURRENT_LIST_DIR} OPTIONS --no-compress FILES
  assets/logo-48.rgba assets/logo-96.rgba assets/logo-100.rgba assets/logo-200.rgba)

# The masks IconMark draws the account fields' icons from, at their drawn size and its double,
# written at build time by the installed icon font, so they are always what the font draws.
set(MIRELUNE_ICON_MASKS phone_android lock_outline sms person_outline mail_outline visibility visibility_off)
set(MIRELUNE_ICON_SIZES 20 40)
add_executable(mirelune_icon_masks assets/icon_masks.cpp widgets/icon_glyph.h widgets/icon_glyph.cpp)
target_include_directories(mirelune_icon_masks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/widgets ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(mirelune_icon_masks PRIVATE QT_NO_CAST_FROM_ASCII)
target_link_libraries(mirelune_icon_masks PRIVATE Qt6::Gui)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icon_masks)
set(icon_masks)
foreach(icon ${MIRELUNE_ICON_MASKS})
  foreach(size ${MIRELUNE_ICON_SIZES})
    list(APPEND icon_masks ${icon_dir}/${icon}-${size}.a8)
  endforeach()
endforeach()
string(REPLACE ";" "," icon_sizes "${MIRELUNE_ICON_SIZES}")
add_custom_command(OUTPUT ${icon_masks}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:mirelune_icon_masks> ${icon_dir} ${icon_sizes} ${MIRELUNE_ICON_MASKS}
  DEPENDS mirelune_icon_masks
  COMMENT "Drawing the icon masks")
qt_add_resources(mirelune_app mirelune_icon_masks PREFIX /Mirelune/assets/icons BASE ${icon_dir} OPTIONS --no-compress FILES ${icon_masks})

# One file per area, so work on different areas does not collide.
foreach(area events editor calendar profile articles)
  include(${CMAKE_CURRENT_LIST_DIR}/screens_${area}.cmake)
endforeach()
