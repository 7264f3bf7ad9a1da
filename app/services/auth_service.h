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
    // How long the start-up read of the credential store runs before the window says it waits.
    std::chrono::milliseconds storeWaitNotice{3000};
};

class MIRELUNE_EXPORT AuthService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY sessionChanged)
    Q_PROPERTY(User currentUser READ currentUserValue NOTIFY sessionChanged)
    // The stored session is being read at start-up (the desktop may be asking to unlock its keyring).
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoreChanged)
    // The read has taken longer than storeWaitNotice.
    Q_PROPERTY(bool storeSlow READ storeSlow NOTIFY restoreChanged)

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

    // Whether start-up has a stored session to read (a stored user); without one it reads nothing.
    bool hasStoredSession() const;
    bool restoring() const { return m_restoring; }
    bool storeSlow() const { return m_storeSlow; }
    // Restores the stored session; restored() follows when it is done or abandoned.
    QCoro::Task<void> initialize();
    // Stops waiting for the start-up read: nothing is restored, and its late answer is ignored.
    Q_INVOKABLE void abandonRestore();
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
    void restoreChanged();
    // The start-up read is over (done or abandoned): the first screen can be chosen.
    void restored();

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
    User userFromAnswer(const JsonValue &data) const;

    QCoro::Task<std::optional<QString>> readStoredToken();
    // The credential store is written behind the session, never in its way: the newest wanted
    // value (or its removal) reaches the store, one operation at a time, however slow it is.
    void storeToken(std::optional<QString> value);
    QCoro::Task<void> runStoreWriter();
    void noteSessionOnly();
    void finishRestore();

    std::optional<User> m_currentUser;
    std::optional<AuthToken> m_token;
    std::optional<QDateTime> m_tokenSavedAt;
    bool m_isRefreshing = false;

    Origins m_origins;
    Timings m_timings;
    SharedPreferencesPlugin &m_preferences;
    std::shared_ptr<SecureStore> m_secureStore;
    bool m_sessionOnlyNoticeGiven = false;
    std::optional<QString> m_wantedToken;
    bool m_storePending = false;
    bool m_storeWriterRunning = false;
    bool m_restoring = false;
    bool m_storeSlow = false;
    // Moves on when a start-up read is abandoned or a new session is saved, so a late read is dropped.
    int m_restoreGeneration = 0;
};
