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
#include <functional>
#include <memory>
#include <optional>

class Navigator;
class SecureStore;
class SharedPreferencesPlugin;

// The process-wide handle to the root navigator; empty while no navigator exists.
MIRELUNE_EXPORT QPointer<Navigator> &authNavigatorKey();

class MIRELUNE_EXPORT AuthService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY sessionChanged)
    Q_PROPERTY(User currentUser READ currentUserValue NOTIFY sessionChanged)

public:
    static AuthService &instance();

    // The backend and content-site origins: the build settings, unless the process sets
    // others before the first request (tests talk to a local peer).
    static QString baseUrl();
    static QString contentUrl();
    static void setOrigins(const QString &backend, const QString &content);

    // Storage backends; the entry point hands in the registered preference store.
    void setStorage(SharedPreferencesPlugin *preferences, std::shared_ptr<SecureStore> secureStore);

    const std::optional<User> &currentUser() const { return m_currentUser; }
    User currentUserValue() const { return m_currentUser.value_or(User{}); }
    const std::optional<AuthToken> &token() const { return m_token; }
    bool isLoggedIn() const { return m_currentUser.has_value() && m_token.has_value(); }
    bool isRefreshing() const { return m_isRefreshing; }

    QCoro::Task<void> initialize();
    QCoro::Task<std::optional<QString>> ensureValidToken();
    QCoro::Task<void> refreshToken();
    QCoro::Task<void> logout();

    using Listener = std::function<void()>;
    int addListener(Listener listener);
    void removeListener(int id);

    // Account operations; all but updateCurrentUser raise Failure when they do not succeed
    // (refreshUserInfo never fails).
    QCoro::Task<LoginResponse> login(QString username, QString password);
    QCoro::Task<LoginResponse> registerUser(QString username, QString password, QString phoneNumber,
                                            QString verificationCode);
    QCoro::Task<void> sendSmsCode(QString phoneNumber);
    QCoro::Task<void> resetPassword(QString phoneNumber, QString verificationCode, QString newPassword);
    QCoro::Task<std::optional<User>> refreshUserInfo();
    void updateCurrentUser(const std::optional<QString> &email, const QString &username);

    // Forget everything in memory (tests that start a fresh process state).
    void resetForTest();

Q_SIGNALS:
    void sessionChanged();

private:
    AuthService();

    QCoro::Task<void> saveAuthState(User user, AuthToken token);
    QCoro::Task<void> loadAuthState();
    bool isTokenExpiringSoon() const;
    QCoro::Task<void> refreshTokenWithRetry();
    QCoro::Task<void> refreshTokenOnce();
    void notifyListeners();

    QCoro::Task<User> getCurrentUserInfo();
    QCoro::Task<User> buildUserFromToken();
    QCoro::Task<User> getUserByUsername(QString username);
    // The user in a "/api/auth/me" or look-up answer; id from the token when the answer has none.
    User userFromAnswer(const Json &data) const;

    QCoro::Task<std::optional<QString>> readStoredToken();
    QCoro::Task<void> writeStoredToken(const QString &value);
    QCoro::Task<void> removeStoredEntries();
    SharedPreferencesPlugin &preferences();

    std::optional<User> m_currentUser;
    std::optional<AuthToken> m_token;
    std::optional<QDateTime> m_tokenSavedAt;
    bool m_isRefreshing = false;
    QList<QPair<int, Listener>> m_listeners;
    int m_nextListenerId = 1;

    QPointer<SharedPreferencesPlugin> m_preferences;
    std::unique_ptr<SharedPreferencesPlugin> m_ownPreferences;
    std::shared_ptr<SecureStore> m_secureStore;
    bool m_sessionOnlyNoticeGiven = false;
};
