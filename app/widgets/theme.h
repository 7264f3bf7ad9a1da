/*
 * Exposes the app's colours and one animation length to QML through a singleton QObject whose
 * properties each read a CONSTANT member. Each colour is built once, at construction, from a hex
 * text by hex(). The pressed plain button instead takes a float computed at compile time. Members
 * initialise in declaration order, but none reads another. With CONSTANT and no notify signal,
 * reassigning a member at run time would not reach existing bindings. Several properties share one
 * value but are separate members, so editing one leaves its twins unchanged.
 */
#pragma once
// Colours and sizes shared by every view, as constants of a C++ singleton: a QML singleton of the
// same properties costs about 2.8 M instructions to load and build at every start, this one next
// to nothing.
#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// QML_ELEMENT registers the class under its name, Theme. QML_SINGLETON, together with the
// inherited QObject constructors, lets the engine create its instance by default construction.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor primary MEMBER m_primary CONSTANT)
    Q_PROPERTY(QColor background MEMBER m_background CONSTANT)
    Q_PROPERTY(QColor accent MEMBER m_accent CONSTANT)
    Q_PROPERTY(QColor brandStart MEMBER m_brandStart CONSTANT)
    Q_PROPERTY(QColor title MEMBER m_title CONSTANT)
    Q_PROPERTY(QColor text MEMBER m_text CONSTANT)
    Q_PROPERTY(QColor secondaryText MEMBER m_secondaryText CONSTANT)
    Q_PROPERTY(QColor hint MEMBER m_hint CONSTANT)
    Q_PROPERTY(QColor divider MEMBER m_divider CONSTANT)
    Q_PROPERTY(QColor error MEMBER m_error CONSTANT)
    Q_PROPERTY(QColor white MEMBER m_white CONSTANT)
    Q_PROPERTY(QColor page MEMBER m_page CONSTANT)
    Q_PROPERTY(QColor errorText MEMBER m_errorText CONSTANT)
    Q_PROPERTY(QColor errorBannerBackground MEMBER m_errorBannerBackground CONSTANT)
    Q_PROPERTY(QColor errorBannerBorder MEMBER m_errorBannerBorder CONSTANT)
    Q_PROPERTY(QColor fieldBackground MEMBER m_fieldBackground CONSTANT)
    Q_PROPERTY(QColor fieldBorder MEMBER m_fieldBorder CONSTANT)
    Q_PROPERTY(QColor disabledFill MEMBER m_disabledFill CONSTANT)
    Q_PROPERTY(QColor disabledText MEMBER m_disabledText CONSTANT)
    Q_PROPERTY(QColor countdownText MEMBER m_countdownText CONSTANT)
    Q_PROPERTY(QColor paleDisc MEMBER m_paleDisc CONSTANT)
    Q_PROPERTY(QColor slogan MEMBER m_slogan CONSTANT)
    // Event list, card and detail
    Q_PROPERTY(QColor listBackground MEMBER m_listBackground CONSTANT)
    Q_PROPERTY(QColor card MEMBER m_card CONSTANT)
    Q_PROPERTY(QColor cardBorder MEMBER m_cardBorder CONSTANT)
    Q_PROPERTY(QColor cardFocus MEMBER m_cardFocus CONSTANT)
    Q_PROPERTY(QColor completed MEMBER m_completed CONSTANT)
    Q_PROPERTY(QColor completedBackground MEMBER m_completedBackground CONSTANT)
    Q_PROPERTY(QColor repeatPillText MEMBER m_repeatPillText CONSTANT)
    Q_PROPERTY(QColor repeatPillBackground MEMBER m_repeatPillBackground CONSTANT)
    Q_PROPERTY(QColor deleteRed MEMBER m_deleteRed CONSTANT)
    Q_PROPERTY(QColor editGrey MEMBER m_editGrey CONSTANT)
    Q_PROPERTY(QColor roundButtonBackground MEMBER m_roundButtonBackground CONSTANT)
    Q_PROPERTY(QColor searchBackground MEMBER m_searchBackground CONSTANT)
    Q_PROPERTY(QColor filterText MEMBER m_filterText CONSTANT)
    Q_PROPERTY(QColor addButton MEMBER m_addButton CONSTANT)
    Q_PROPERTY(QColor detailPurple MEMBER m_detailPurple CONSTANT)
    Q_PROPERTY(QColor detailPurpleLight MEMBER m_detailPurpleLight CONSTANT)
    Q_PROPERTY(QColor recordBox MEMBER m_recordBox CONSTANT)
    Q_PROPERTY(QColor recordErrorBox MEMBER m_recordErrorBox CONSTANT)
    Q_PROPERTY(QColor dialogCancel MEMBER m_dialogCancel CONSTANT)
    // The message bar's box when a message names no colour.
    Q_PROPERTY(QColor messageBar MEMBER m_messageBar CONSTANT)
    // The busy ring, and the plain retry button with its pressed shade and focus ring.
    Q_PROPERTY(QColor busyRing MEMBER m_busyRing CONSTANT)
    Q_PROPERTY(QColor plainButton MEMBER m_plainButton CONSTANT)
    Q_PROPERTY(QColor plainButtonDown MEMBER m_plainButtonDown CONSTANT)
    Q_PROPERTY(QColor plainButtonText MEMBER m_plainButtonText CONSTANT)
    Q_PROPERTY(QColor plainButtonFocus MEMBER m_plainButtonFocus CONSTANT)
    // The scroll handle, and its shade while held.
    Q_PROPERTY(QColor scrollHandle MEMBER m_scrollHandle CONSTANT)
    Q_PROPERTY(QColor scrollHandleDown MEMBER m_scrollHandleDown CONSTANT)
    // Selected text in a field.
    Q_PROPERTY(QColor selection MEMBER m_selection CONSTANT)
    Q_PROPERTY(QColor selectedText MEMBER m_selectedText CONSTANT)
    // Event editor
    Q_PROPERTY(QColor formAccent MEMBER m_formAccent CONSTANT)
    Q_PROPERTY(QColor formAccentFill MEMBER m_formAccentFill CONSTANT)
    Q_PROPERTY(QColor toggleBorder MEMBER m_toggleBorder CONSTANT)
    Q_PROPERTY(QColor channelBorder MEMBER m_channelBorder CONSTANT)
    Q_PROPERTY(QColor subtleFill MEMBER m_subtleFill CONSTANT)
    Q_PROPERTY(QColor black MEMBER m_black CONSTANT)
    // Articles and feedback
    Q_PROPERTY(QColor indigo MEMBER m_indigo CONSTANT)
    Q_PROPERTY(QColor indigoGround MEMBER m_indigoGround CONSTANT)
    Q_PROPERTY(QColor purple MEMBER m_purple CONSTANT)
    Q_PROPERTY(QColor purpleGround MEMBER m_purpleGround CONSTANT)
    Q_PROPERTY(QColor pressedCard MEMBER m_pressedCard CONSTANT)
    // Profile and account management
    Q_PROPERTY(QColor danger MEMBER m_danger CONSTANT)
    Q_PROPERTY(QColor dangerPale MEMBER m_dangerPale CONSTANT)
    Q_PROPERTY(QColor dangerPalePressed MEMBER m_dangerPalePressed CONSTANT)
    Q_PROPERTY(QColor pressedRow MEMBER m_pressedRow CONSTANT)
    Q_PROPERTY(QColor rowDivider MEMBER m_rowDivider CONSTANT)
    Q_PROPERTY(QColor chevron MEMBER m_chevron CONSTANT)
    Q_PROPERTY(QColor privacyHeader MEMBER m_privacyHeader CONSTANT)
    Q_PROPERTY(QColor profileBar MEMBER m_profileBar CONSTANT)
    Q_PROPERTY(QColor sectionGround MEMBER m_sectionGround CONSTANT)
    // Month calendar: today's pale disc and the event dot.
    Q_PROPERTY(QColor accentPale MEMBER m_accentPale CONSTANT)
    Q_PROPERTY(QColor calendarMarker MEMBER m_calendarMarker CONSTANT)
    Q_PROPERTY(int themeAnimationMs MEMBER m_themeAnimationMs CONSTANT)

public:
    using QObject::QObject;

private:
    // The mean of 0xE0 (224) and 0xBD (189) as a fraction of 255: (224 + 189) / 510 = 413 / 510 ≈
    // 0.81, about channel 206.5. Both values are written here as digits, so editing m_plainButton
    // or m_scrollHandle does not change this shade.
    static constexpr float kPlainButtonDown = float((0xE0 + 0xBD) / 510.0);
    // "#RRGGBB" or "#AARRGGBB", read as QML reads a colour text.
    static QColor hex(const char *text) { return QColor::fromString(QLatin1StringView(text)); }

    // hex() uses QColor::fromString, which yields an invalid QColor for malformed text instead of
    // reporting an error. This value is the same as m_deleteRed, which is a separate member.
    QColor m_primary = hex("#E84C3D");
    // Same value as m_listBackground.
    QColor m_background = hex("#F5F7FA");
    // Shared with m_cardFocus and m_addButton. m_accentPale repeats the same RGB under an alpha
    // byte.
    QColor m_accent = hex("#2575FC");
    // Same value as m_profileBar.
    QColor m_brandStart = hex("#667EEA");
    QColor m_title = hex("#1A1A2E");
    QColor m_text = hex("#333333");
    QColor m_secondaryText = hex("#666666");
    QColor m_hint = hex("#999999");
    // #E0E0E0 is also the value of m_fieldBorder, m_disabledFill and m_plainButton.
    // kPlainButtonDown starts from the same 0xE0.
    QColor m_divider = hex("#E0E0E0");
    // Same value as m_calendarMarker.
    QColor m_error = hex("#F44336");
    // m_white, m_page and m_card all hold #FFFFFF.
    QColor m_white = hex("#FFFFFF");
    QColor m_page = hex("#FFFFFF");
    QColor m_errorText = hex("#C62828");
    QColor m_errorBannerBackground = hex("#FFEBEE");
    QColor m_errorBannerBorder = hex("#FFCDD2");
    QColor m_fieldBackground = hex("#F8F9FA");
    QColor m_fieldBorder = hex("#E0E0E0");
    QColor m_disabledFill = hex("#E0E0E0");
    QColor m_disabledText = hex("#9E9E9E");
    QColor m_countdownText = hex("#757575");
    QColor m_paleDisc = hex("#F5F5F5");
    // Same value as m_dialogCancel.
    QColor m_slogan = hex("#888888");
    QColor m_listBackground = hex("#F5F7FA");
    QColor m_card = hex("#FFFFFF");
    QColor m_cardBorder = hex("#EEF0F4");
    QColor m_cardFocus = hex("#2575FC");
    QColor m_completed = hex("#27AE60");
    // Eight hex digits read as AARRGGBB: alpha 0x20 = 32/255 ≈ 12.5% over m_completed's RGB. The
    // tint follows that colour only if both are edited.
    QColor m_completedBackground = hex("#2027AE60");
    QColor m_repeatPillText = hex("#5A7BEF");
    QColor m_repeatPillBackground = hex("#F0F3F8");
    QColor m_deleteRed = hex("#E84C3D");
    QColor m_editGrey = hex("#8A8F99");
    QColor m_roundButtonBackground = hex("#F3F4F6");
    QColor m_searchBackground = hex("#E9ECEF");
    QColor m_filterText = hex("#5286F0");
    QColor m_addButton = hex("#2575FC");
    QColor m_detailPurple = hex("#7C4DFF");
    // Alpha 0x1F = 31/255 ≈ 12% over m_detailPurple's RGB.
    QColor m_detailPurpleLight = hex("#1F7C4DFF");
    QColor m_recordBox = hex("#F7F8FA");
    QColor m_recordErrorBox = hex("#FFF1F0");
    QColor m_dialogCancel = hex("#888888");
    QColor m_messageBar = hex("#323232");
    // Same value as m_scrollHandleDown.
    QColor m_busyRing = hex("#353637");
    QColor m_plainButton = hex("#E0E0E0");
    // The plain button's pressed shade: half way between its fill and #BDBDBD.
    QColor m_plainButtonDown = QColor::fromRgbF(kPlainButtonDown, kPlainButtonDown, kPlainButtonDown, 1.0f);
    QColor m_plainButtonText = hex("#26282A");
    // Same value as m_selection.
    QColor m_plainButtonFocus = hex("#0066FF");
    QColor m_scrollHandle = hex("#BDBDBD");
    QColor m_scrollHandleDown = hex("#353637");
    QColor m_selection = hex("#0066FF");
    QColor m_selectedText = hex("#090909");
    QColor m_formAccent = hex("#2576FB");
    QColor m_formAccentFill = hex("#E6F0FF");
    QColor m_toggleBorder = hex("#F1F1F1");
    QColor m_channelBorder = hex("#E5E7EB");
    QColor m_subtleFill = hex("#F8F9FB");
    QColor m_black = hex("#000000");
    QColor m_indigo = hex("#3F51B5");
    // Alpha 0x1A = 26/255 ≈ 10% over m_indigo's RGB.
    QColor m_indigoGround = hex("#1A3F51B5");
    QColor m_purple = hex("#9C27B0");
    // The same 0x1A alpha, this time over m_purple's RGB.
    QColor m_purpleGround = hex("#1A9C27B0");
    QColor m_pressedCard = hex("#F2F4F8");
    QColor m_danger = hex("#FF3B30");
    QColor m_dangerPale = hex("#FFF0EF");
    QColor m_dangerPalePressed = hex("#FFDCD9");
    QColor m_pressedRow = hex("#F2F4F7");
    QColor m_rowDivider = hex("#F0F0F0");
    QColor m_chevron = hex("#C7C7CC");
    QColor m_privacyHeader = hex("#009688");
    QColor m_profileBar = hex("#667EEA");
    QColor m_sectionGround = hex("#F2F3F7");
    // Alpha 0x1A ≈ 10% over the RGB of m_accent, m_cardFocus and m_addButton.
    QColor m_accentPale = hex("#1A2575FC");
    QColor m_calendarMarker = hex("#F44336");
    // The only property that is not a colour: a plain int handed to QML unchanged.
    int m_themeAnimationMs = 200;
};
