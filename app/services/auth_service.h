#pragma once
// Who is signed in: the current user and token pair, their persistence, the expiry test,
// token renewal, sign-out, and the account operations that talk to the backend.
// auth_session.cpp: storage, expiry, renewal; auth_account.cpp: sign-in, sign-up, codes, reset;
// auth_users.cpp: the current user and look-ups; auth_parts.h: what these share.
#include "mirelune_export.h"
#include "auth_token.h"
#include "http_client.h"
#include "user.h"

#include <QObject>
#include <QPointer>
#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SecureStore;
class SharedPreferencesPlugin;

// The backend and content-site origins (the build settings, or a test's local peer).
struct AuthOrigins {
    QString backend;
    QString content;
};

// How long the account requests may take and how the renewal waits; tests shorten them.
struct AuthTimings {
    std::chrono::milliseconds accountLimit{10000};
    // A caller that finds a renewal running looks again this often, at most 50 times.
    std::chrono::milliseconds refreshPoll{100};
    // The pause after the first failed renewal attempt; it doubles after the second.
    std::chrono::milliseconds retryPause{1000};
};

class MIRELUNE_EXPORT AuthService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY sessionChanged)
    Q_PROPERTY(User currentUser READ currentUserValue NOTIFY sessionChanged)

public:
    using Origins = AuthOrigins;
    using Timings = AuthTimings;

    // The origins compiled in.
    static Origins builtOrigins();


    // preferences keeps the user; secureStore the token pair. Both outlive this object.
    AuthService(Origins origins, SharedPreferencesPlugin &preferences, std::shared_ptr<SecureStore> secureStore,
                Timings timings = {}, QObject *parent = nullptr);

    QString baseUrl() const { return m_origins.backend; }
    QString contentUrl() const { return m_origins.content; }
    const Timings &timings() const { return m_timings; }

    const std::optional<User> &currentUser() const { return m_currentUser; }
    User currentUserValue() const { return m_currentUser.value_or(User{}); }
    const std::optional<AuthToken> &token() const { return m_token; }
    bool isLoggedIn() const { return m_currentUser.has_value() && m_token.has_value(); }
    bool isRefreshing() const { return m_isRefreshing; }

    QCoro::Task<void> initialize();
    QCoro::Task<std::optional<QString>> ensureValidToken();
    QCoro::Task<void> refreshToken();
    QCoro::Task<void> logout();

    // Account operations; all but updateCurrentUser raise Failure when they do not succeed
    // (refreshUserInfo never fails).
    QCoro::Task<LoginResponse> login(QString username, QString password);
    QCoro::Task<LoginResponse> registerUser(QString username, QString password, QString phoneNumber,
                                            QString verificationCode);
    QCoro::Task<void> sendSmsCode(QString phoneNumber);
    QCoro::Task<void> resetPassword(QString phoneNumber, QString verificationCode, QString newPassword);
    QCoro::Task<std::optional<User>> refreshUserInfo();
    void updateCurrentUser(const std::optional<QString> &email, const QString &username);

Q_SIGNALS:
    // The user or the token changed.
    void sessionChanged();
    // The session ended (sign-out, account deletion, a renewal that failed for good); the root
    // shows the login screen.
    void loggedOut();

private:
    QCoro::Task<void> saveAuthState(User user, AuthToken token);
    QCoro::Task<void> loadAuthState();
    bool isTokenExpiringSoon() const;
    QCoro::Task<void> refreshTokenWithRetry();
    QCoro::Task<void> refreshTokenOnce();

    QCoro::Task<User> getCurrentUserInfo();
    QCoro::Task<User> buildUserFromToken();
    QCoro::Task<User> getUserByUsername(QString username);
    // The user in a "/api/auth/me" or look-up answer; id from the token when the answer has none.
    User userFromAnswer(const Json &data) const;

    QCoro::Task<std::optional<QString>> readStoredToken();
    QCoro::Task<void> writeStoredToken(const QString &value);
    QCoro::Task<void> removeStoredEntries();

    std::optional<User> m_currentUser;
    std::optional<AuthToken> m_token;
    std::optional<QDateTime> m_tokenSavedAt;
    bool m_isRefreshing = false;

    Origins m_origins;
    Timings m_timings;
    SharedPreferencesPlugin &m_preferences;
    std::shared_ptr<SecureStore> m_secureStore;
    bool m_sessionOnlyNoticeGiven = false;
};
