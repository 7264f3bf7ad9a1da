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
  widgets/theme.h
  widgets/picture_node.h widgets/picture_node.cpp
  widgets/text_glyph.h widgets/text_glyph.cpp
  widgets/emoji_mark.h widgets/emoji_mark.cpp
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
  widgets/TumblerWheel.qml
)
# The logo's raw pixels, uncompressed: LogoMark draws straight from the resource's bytes.
qt_add_resources(mirelune_app mirelune_logo PREFIX /Mirelune BASE ${CMAKE_CURRENT_LIST_DIR} OPTIONS --no-compress FILES
  assets/logo-48.rgba assets/logo-96.rgba assets/logo-100.rgba assets/logo-200.rgba)

# The masks IconMark draws icons from, each at its drawn size and that size's double, written at
# build time by the installed icon font, so they are always what the font draws. An entry is
# <icon>:<drawn size>: the account fields' icons, the loading figure's, the home screen's
# navigation and app bars, then the event list tab (search, add, the cards, its empty and failed
# states).
set(MIRELUNE_ICON_MASKS
  phone_android:20 lock_outline:20 sms:20 person_outline:20 mail_outline:20 visibility:20 visibility_off:20
  school:24 home:28 school:28 calendar_today:28 person:28 notifications_none:24
  search:20 add:30 calendar_today:16 access_time:16 edit:20 delete_outline:20 calendar_today:64 error_outline:64)
set(MIRELUNE_ICON_SCALES 1 2)
add_executable(mirelune_icon_masks assets/icon_masks.cpp widgets/icon_glyph.h widgets/icon_glyph.cpp
  widgets/text_glyph.h widgets/text_glyph.cpp)
target_include_directories(mirelune_icon_masks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/widgets ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(mirelune_icon_masks PRIVATE QT_NO_CAST_FROM_ASCII)
target_link_libraries(mirelune_icon_masks PRIVATE Qt6::Gui)
# Writes the pictures named by the stems with the tool and ships them uncompressed under
# /Mirelune/assets/<folder>, in a resource of their own: the emoji's 32-bit pixels stay aligned
# as the icon masks' bytes need not.
function(mirelune_glyph_pictures name folder suffix comment)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${folder})
  list(TRANSFORM ARGN PREPEND ${dir}/ OUTPUT_VARIABLE files)
  list(TRANSFORM files APPEND .${suffix})
  add_custom_command(OUTPUT ${files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:mirelune_icon_masks> ${dir} ${ARGN}
    DEPENDS mirelune_icon_masks
    COMMENT ${comment})
  qt_add_resources(mirelune_app ${name} PREFIX /Mirelune/assets/${folder} BASE ${dir} OPTIONS --no-compress FILES ${files})
endfunction()

set(icon_stems)
foreach(entry ${MIRELUNE_ICON_MASKS})
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 icon)
  list(GET entry 1 size)
  foreach(scale ${MIRELUNE_ICON_SCALES})
    math(EXPR pixels "${size} * ${scale}")
    list(APPEND icon_stems ${icon}-${pixels})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES icon_stems)
mirelune_glyph_pictures(mirelune_icon_masks icons a8 "Drawing the icon masks" ${icon_stems})

# The emoji EmojiMark draws from pixels, as <code points in hex>:<pixel size>, written at build
# time the same way by the installed emoji font at one and two device pixels a logical one: the
# app bar's sparkle.
set(MIRELUNE_EMOJI_PICTURES 2728:13)
set(emoji_stems)
foreach(entry ${MIRELUNE_EMOJI_PICTURES})
  string(REPLACE ":" "-" entry "${entry}")
  foreach(scale ${MIRELUNE_ICON_SCALES})
    list(APPEND emoji_stems ${entry}@${scale})
  endforeach()
endforeach()
mirelune_glyph_pictures(mirelune_emoji emoji argb "Drawing the emoji pictures" ${emoji_stems})

# One file per area, so work on different areas does not collide.
foreach(area events editor calendar profile articles)
  include(${CMAKE_CURRENT_LIST_DIR}/screens_${area}.cmake)
endforeach()
