# account: sign-in, sign-up and password reset, their fields, checks and SMS code.
mirelune_area(account
  SOURCES
    account_checks.h account_checks.cpp
    forgot_password_screen.h forgot_password_screen.cpp
    login_screen.h login_screen.cpp
    register_screen.h register_screen.cpp
    sms_code_request.h sms_code_request.cpp
    sms_countdown.h sms_countdown.cpp
    terms_dialog_state.h terms_dialog_state.cpp
  QML
    AccountField.qml
    AccountHeader.qml
    AccountPage.qml
    AgreementRow.qml
    CodeButton.qml
    CodeRow.qml
    ErrorBanner.qml
    ForgotPasswordScreen.qml
    LoginScreen.qml
    PasswordField.qml
    RegisterScreen.qml
    TermsOpener.qml
)
