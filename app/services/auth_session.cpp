// The session: the stored user and token pair, the expiry test and token renewal, sign-out.
#include "auth_service.h"
#include "auth_parts.h"

#include "clock.h"
#include "console.h"
#include "date_time_text.h"
#include "preferences.h"
#include "secure_store.h"

#include <limits>

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

using namespace auth_parts;

namespace {

const QString kUserKey = QStringLiteral("user");
const QString kTokenKey = QStringLiteral("token");
// The most a stored token pair may hold: two tokens as long as a sign-in answer can be, and their
// fields. A longer entry was not written by this client and counts as damaged.
constexpr qsizetype kMaxStoredTokenChars = 2 * 64 * 1024 + 1024;

} // namespace

// ---- persistence ----

QCoro::Task<std::optional<QString>> AuthService::readStoredToken()
{
    QPointer<AuthService> self(this);
    const int generation = m_restoreGeneration;
    const std::optional<QString> plain = m_preferences.getString(kTokenKey);
    const SecureStore::ReadResult stored = co_await m_secureStore->read(kTokenKey);
    // Given up meanwhile (abandonRestore): the store was not found wanting, only not waited for.
    if (!self || generation != m_restoreGeneration)
        co_return std::nullopt;
    if (plain) {
        // An older plain entry moves into the credential store and leaves the plain file.
        const bool moved = stored.available && co_await m_secureStore->write(kTokenKey, *plain);
        m_preferences.remove(kTokenKey);
        if (!moved)
            noteSessionOnly();
        co_return plain;
    }
    if (!stored.available)
        noteSessionOnly();
    co_return stored.value;
}

void AuthService::noteSessionOnly()
{
    if (m_sessionOnlyNoticeGiven)
        return;
    m_sessionOnlyNoticeGiven = true;
    console(QStringLiteral("无法访问系统凭据存储，登录令牌只保留在本次运行的内存中"));
}

void AuthService::storeToken(std::optional<QString> value)
{
    m_wantedToken = std::move(value);
    m_storePending = true;
    if (!m_storeWriterRunning)
        runStoreWriter();
}

QCoro::Task<void> AuthService::runStoreWriter()
{
    QPointer<AuthService> self(this);
    // The store is held here too: it may answer after this object is gone.
    const std::shared_ptr<SecureStore> store = m_secureStore;
    m_storeWriterRunning = true;
    while (self && m_storePending) {
        m_storePending = false;
        const std::optional<QString> wanted = m_wantedToken;
        bool done = false;
        try {
            if (wanted) {
                QCoro::Task<bool> write = store->write(kTokenKey, *wanted);
                done = co_await std::move(write);
            } else {
                QCoro::Task<bool> remove = store->remove(kTokenKey);
                done = co_await std::move(remove);
            }
        } catch (const std::exception &) {
            done = false;
        }
        if (self && !done && wanted)
            noteSessionOnly();
    }
    if (self)
        m_storeWriterRunning = false;
}

bool AuthService::hasStoredSession() const
{
    return m_preferences.getString(kUserKey).has_value();
}

QCoro::Task<void> AuthService::initialize()
{
    QPointer<AuthService> self(this);
    const int generation = m_restoreGeneration;
    if (hasStoredSession()) {
        m_restoring = true;
        m_storeSlow = false;
        Q_EMIT restoreChanged();
        QTimer::singleShot(m_timings.storeWaitNotice, this, [this, generation] {
            if (!m_restoring || generation != m_restoreGeneration)
                return;
            m_storeSlow = true;
            Q_EMIT restoreChanged();
        });
    }
    try {
        co_await loadAuthState();
    } catch (const std::exception &e) {
        console(QStringLiteral("Failed to load auth state: ") + QString::fromUtf8(e.what()));
    }
    if (self && generation == m_restoreGeneration)
        finishRestore();
}

void AuthService::abandonRestore()
{
    if (!m_restoring)
        return;
    ++m_restoreGeneration;
    console(QStringLiteral("不再等待系统凭据存储，改为重新登录"));
    // The read is given up in the store too: a prompt nobody answers must not hold back the
    // saves of the session the user signs in to next.
    m_secureStore->abandon();
    finishRestore();
}

void AuthService::finishRestore()
{
    const bool wasRestoring = m_restoring;
    m_restoring = false;
    m_storeSlow = false;
    if (wasRestoring)
        Q_EMIT restoreChanged();
    Q_EMIT restored();
}

QCoro::Task<void> AuthService::loadAuthState()
{
    // Without a stored user there is nothing to restore; the credential store (a D-Bus round
    // trip) is not asked, which keeps a signed-out start quick.
    const std::optional<QString> userText = m_preferences.getString(kUserKey);
    if (!userText) {
        if (m_preferences.getString(kTokenKey))
            co_await readStoredToken(); // still moves an old plain token out of the file
        co_return;
    }
    QPointer<AuthService> self(this);
    const int generation = m_restoreGeneration;
    const std::optional<QString> tokenText = co_await readStoredToken();
    // Abandoned while the store was asked, or a new session was made meanwhile: the answer is stale.
    if (!self || generation != m_restoreGeneration || !tokenText)
        co_return;
    bool damaged = false;
    try {
        const QByteArray userUtf8 = userText->toUtf8();
        const auto userJson = JsonDocument::parse(std::string_view(userUtf8.constData(), size_t(userUtf8.size())));
        if (!userJson)
            throw Failure(QStringLiteral("保存的用户信息不是有效的JSON"), Failure::Kind::Format);
        m_currentUser = User::fromJson(userJson->root());

        if (tokenText->size() > kMaxStoredTokenChars)
            throw Failure(QStringLiteral("保存的令牌过长（%1个字符）").arg(tokenText->size()), Failure::Kind::Format);
        const QByteArray tokenUtf8 = tokenText->toUtf8();
        const auto tokenJson = JsonDocument::parse(std::string_view(tokenUtf8.constData(), size_t(tokenUtf8.size())));
        if (!tokenJson || !tokenJson->root().isObject())
            throw Failure(QStringLiteral("保存的令牌不是有效的JSON对象"), Failure::Kind::Format);
        const JsonValue stored = tokenJson->root();
        const auto access = textMember(stored, "accessToken");
        const auto refresh = textMember(stored, "refreshToken");
        const auto type = textMember(stored, "tokenType");
        const auto lifetime = integerMember(stored, "expiresIn");
        if (!access || !refresh || !type || !lifetime)
            throw Failure(QStringLiteral("保存的令牌缺少必要字段"), Failure::Kind::Format);
        m_token = AuthToken(*access, *refresh, *type, *lifetime);
        if (const auto saved = stored.find("createdAt"))
            m_tokenSavedAt = saved->isString() ? parseIsoDateTime(saved->text()) : std::nullopt;
    } catch (const Failure &f) {
        console(QStringLiteral("Failed to load auth state: ") + f.printable());
        damaged = true;
    }
    if (damaged) {
        m_currentUser.reset();
        m_token.reset();
        m_tokenSavedAt.reset();
        m_preferences.remove(kUserKey);
        m_preferences.remove(kTokenKey);
        storeToken(std::nullopt);
    }
}

QCoro::Task<void> AuthService::saveAuthState(User user, AuthToken token)
{
    m_currentUser = std::move(user);
    m_token = std::move(token);
    m_tokenSavedAt = Clock::now();

    m_preferences.setString(kUserKey, jsonText(m_currentUser->toJson()));
    // The record's own layout, but "createdAt" is when it was saved: the lifetime counts from there.
    Json stored = m_token->toJson();
    stored["createdAt"] = toStd(isoDateTimeText(*m_tokenSavedAt));
    // A start-up read still under way must not bring back an older session over this one.
    ++m_restoreGeneration;
    // The session is usable now; the credential store follows when it can.
    storeToken(jsonText(stored));
    Q_EMIT sessionChanged();
    co_return;
}

QCoro::Task<void> AuthService::logout()
{
    m_preferences.remove(kUserKey);
    m_preferences.remove(kTokenKey);
    storeToken(std::nullopt);
    m_currentUser.reset();
    m_token.reset();
    m_tokenSavedAt.reset();
    Q_EMIT sessionChanged();
    Q_EMIT loggedOut();
    co_return;
}

// ---- expiry and renewal ----

bool AuthService::isTokenExpiringSoon() const
{
    if (!m_token)
        return false;
    if (!m_tokenSavedAt)
        return true;
    const qint64 elapsed = m_tokenSavedAt->msecsTo(Clock::now()) / 1000;
    // Lifetimes are clamped to 30 days, but a stored save time can be any date: checked anyway.
    qint64 remaining = 0;
    if (__builtin_sub_overflow(m_token->expiresIn, elapsed, &remaining))
        remaining = elapsed > 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    console(QStringLiteral("Token状态: 已使用 %1秒, 总有效期 %2秒, 剩余 %3秒")
                .arg(elapsed).arg(m_token->expiresIn).arg(remaining));
    return remaining < 300;
}

QCoro::Task<std::optional<QString>> AuthService::ensureValidToken()
{
    if (!m_token)
        co_await loadAuthState();
    if (!m_token)
        co_return std::nullopt;
    if (isTokenExpiringSoon()) {
        console(QStringLiteral("Token即将过期或已过期，尝试刷新..."));
        std::optional<Failure> failure;
        try {
            co_await refreshToken();
        } catch (const Failure &f) {
            failure = f;
        }
        if (failure) {
            console(QStringLiteral("Token刷新失败: ") + failure->printable());
            if (failure->rootCause().kind() == Failure::Kind::Network) {
                console(QStringLiteral("网络问题，继续使用当前token"));
            } else {
                console(QStringLiteral("token真正过期，需要重新登录"));
                co_await logout();
                co_return std::nullopt;
            }
        }
    }
    if (!m_token)
        co_return std::nullopt;
    co_return m_token->authorization();
}

QCoro::Task<void> AuthService::refreshToken()
{
    if (m_isRefreshing) {
        console(QStringLiteral("刷新正在进行中，等待完成..."));
        for (int poll = 0; poll < 50 && m_isRefreshing; ++poll)
            co_await QCoro::sleepFor(m_timings.refreshPoll);
        if (m_isRefreshing) {
            console(QStringLiteral("等待刷新超时，直接返回"));
            co_return;
        }
    }
    m_isRefreshing = true;
    std::optional<Failure> failure;
    try {
        co_await refreshTokenWithRetry();
    } catch (const Failure &f) {
        failure = f;
    }
    m_isRefreshing = false;
    if (failure)
        throw *failure;
}

QCoro::Task<void> AuthService::refreshTokenWithRetry()
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::optional<Failure> failure;
        try {
            co_await refreshTokenOnce();
        } catch (const Failure &f) {
            failure = f;
        }
        if (!failure) {
            console(QStringLiteral("Token刷新成功（第%1次尝试）").arg(attempt));
            co_return;
        }
        console(QStringLiteral("Token刷新失败（第%1次尝试）: ").arg(attempt) + failure->printable());
        if (attempt == 3)
            throw *failure;
        const int seconds = 1 << (attempt - 1);
        console(QStringLiteral("等待%1秒后重试...").arg(seconds));
        const std::chrono::milliseconds pause = m_timings.retryPause * seconds;
        co_await QCoro::sleepFor(pause);
    }
}

QCoro::Task<void> AuthService::refreshTokenOnce()
{
    if (!m_token || m_token->accessToken.isEmpty())
        throw Failure(QStringLiteral("没有可用的token"));
    console(QStringLiteral("开始刷新token..."));
    try {
        HttpRequest request = accountRequest(
            *this, "POST", QStringLiteral("/api/auth/refresh"), std::nullopt, {},
            {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
             {QStringLiteral("Authorization"), m_token->authorization()}});
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        console(QStringLiteral("Token刷新接口响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("Token刷新接口响应内容: ") + bodyText(response));
        const JsonDocument doc = decodeBody(response);
        const JsonValue body = doc.root();
        if (response.statusCode != 200)
            throw Failure(messageMember(body).value_or(QStringLiteral("Token刷新失败")));
        const auto token = textMember(body, "token");
        if (!token)
            throw Failure(messageMember(body).value_or(QStringLiteral("Token刷新失败")));
        const qint64 lifetime = integerMember(body, "expiresIn").value_or(integerMember(body, "expires_in").value_or(0));
        AuthToken renewed(*token, *token, QStringLiteral("Bearer"), lifetime);
        if (m_currentUser)
            co_await saveAuthState(*m_currentUser, renewed);
        console(QStringLiteral("Token刷新成功: ") + messageMember(body).value_or(QStringLiteral("null")));
    } catch (const Failure &f) {
        console(QStringLiteral("Token刷新错误: ") + f.printable());
        throw Failure::wrap(QStringLiteral("Token刷新失败: "), f);
    }
}
