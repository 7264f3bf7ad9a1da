// Who the signed-in user is: "/api/auth/me", the token's user id, the look-up by name.
#include "auth_service.h"
#include "auth_parts.h"

#include "console.h"
#include "jwt_utils.h"

using namespace auth_parts;

User AuthService::userFromAnswer(const JsonValue &data) const
{
    User user;
    user.id = idMember(data);
    if (user.id == 0 && m_token) {
        user.id = JwtUtils::getUserIdFromToken(m_token->accessToken).value_or(0);
        console(QStringLiteral("从JWT token获取到的用户ID: %1").arg(user.id));
    }
    user.username = textMember(data, "username").value_or(QString());
    user.email = textMember(data, "email").value_or(QString());
    user.phone = textMember(data, "phone").value_or(QString());
    return user;
}

QCoro::Task<User> AuthService::getCurrentUserInfo()
{
    console(QStringLiteral("开始调用 GET /api/auth/me 接口"));
    std::optional<User> found;
    try {
        const auto authorization = co_await ensureValidToken();
        console(QStringLiteral("请求头: Authorization: ") +
                (authorization ? maskAuthorization(*authorization) : QStringLiteral("null")));
        if (!authorization)
            throw Failure(QStringLiteral("没有可用的token"));
        HttpRequest request = accountRequest(
            *this, "GET", QStringLiteral("/api/auth/me"), std::nullopt, QStringLiteral("获取用户信息超时"),
            {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
             {QStringLiteral("Authorization"), *authorization}});
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        console(QStringLiteral("GET /api/auth/me 接口响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("GET /api/auth/me 接口响应内容: ") + bodyText(response));
        if (response.statusCode != 200) {
            console(QStringLiteral("获取用户信息失败，状态码: %1").arg(response.statusCode));
            console(QStringLiteral("响应内容: ") + bodyText(response));
        } else {
            const JsonDocument doc = decodeBody(response);
            const JsonValue data = doc.root();
            if (!data.isObject())
                throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
            console(QStringLiteral("获取用户信息成功: ") + consoleBody(jsonText(data)));
            found = userFromAnswer(data);
            console(QStringLiteral("用户ID: %1").arg(found->id));
        }
    } catch (const Failure &f) {
        console(QStringLiteral("获取用户信息失败: ") + f.printable());
    }
    if (found)
        co_return *found;
    co_return co_await buildUserFromToken();
}

QCoro::Task<User> AuthService::buildUserFromToken()
{
    qint64 id = 0;
    if (m_token) {
        id = JwtUtils::getUserIdFromToken(m_token->accessToken).value_or(0);
        console(QStringLiteral("从JWT token获取到的用户ID: %1").arg(id));
    }
    if (id == 0 || id >= 1000000000) {
        if (m_currentUser && !m_currentUser->username.isEmpty()) {
            console(QStringLiteral("尝试通过用户名查询用户信息，用户名: ") + m_currentUser->username);
            // The name in a named local: gcc 12 destroys a temporary argument inside co_await
            // twice, which here released the shared text of the current user's name.
            QString name = m_currentUser->username;
            QCoro::Task<User> lookup = getUserByUsername(std::move(name));
            const User byName = co_await std::move(lookup);
            if (byName.id != 0) {
                console(QStringLiteral("通过用户名查询到用户ID: %1").arg(byName.id));
                m_currentUser = byName;
                co_return byName;
            }
        }
        console(QStringLiteral("无法获取有效用户ID"));
        id = 0;
    }
    User user;
    user.id = id;
    user.email = QString();
    user.phone = QString();
    co_return user;
}

QCoro::Task<User> AuthService::getUserByUsername(QString username)
{
    User unknown;
    unknown.username = username;
    if (username.isEmpty())
        co_return unknown;
    try {
        const auto authorization = co_await ensureValidToken();
        if (!authorization)
            throw Failure(QStringLiteral("没有可用的token"));
        HttpRequest request = accountRequest(
            *this, "GET", QStringLiteral("/api/user/findByUsername"), std::nullopt, QStringLiteral("查询用户信息超时"),
            {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
             {QStringLiteral("Authorization"), *authorization}});
        request.url.setQuery(QStringLiteral("username=") + QString::fromLatin1(QUrl::toPercentEncoding(username)),
                             QUrl::StrictMode);
        const HttpResponse response = co_await HttpClient::send(request);
        if (response.statusCode != 200) {
            console(QStringLiteral("根据用户名查询用户信息失败，状态码: %1").arg(response.statusCode));
            console(QStringLiteral("响应内容: ") + bodyText(response));
            co_return unknown;
        }
        const JsonDocument doc = decodeBody(response);
        const JsonValue data = doc.root();
        if (!data.isObject())
            throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
        console(QStringLiteral("根据用户名查询用户信息成功: ") + consoleBody(jsonText(data)));
        co_return userFromAnswer(data);
    } catch (const Failure &f) {
        console(QStringLiteral("根据用户名查询用户信息失败: ") + f.printable());
    }
    co_return unknown;
}
