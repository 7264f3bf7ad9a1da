/*
 * Builds server addresses, attaches auth headers and turns responses into JSON or a Failure.
 * request packs method, address and body into a reusable sender. makeRequest sends it with the
 * current headers and, on a 401, refreshes the token and sends once more. handleResponse decodes a
 * 200 or throws a Failure whose text comes from the status, a JSON message or a short text
 * excerpt.
 */
#include "api_service.h"

#include "auth_service.h"
#include "console.h"
#include "failure.h"
#include "services.h"

QString ApiService::baseUrl()
{
    return Services::auth().baseUrl();
}

QUrl ApiService::url(const QString &path, const QList<QPair<QString, QString>> &query)
{
    // The path is appended to the base address as given.
    QUrl address(baseUrl() + path);
    if (!query.isEmpty()) {
        // Each value is encoded whole, so "&", "=" and "+" inside it stay part of it.
        QStringList parts;
        // Example: name "q" with value "a&b=c" becomes "q=a%26b%3Dc". StrictMode keeps the already
        // encoded text from being altered.
        for (const auto &[name, value] : query)
            parts << QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
                         QString::fromLatin1(QUrl::toPercentEncoding(value));
        address.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return address;
}

QCoro::Task<HeaderMap> ApiService::getHeaders()
{
    HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    // Authorization is added only when a token is available; otherwise only the content type is
    // sent.
    if (const auto authorization = co_await Services::auth().ensureValidToken())
        headers.append({QStringLiteral("Authorization"), *authorization});
    co_return headers;
}

QCoro::Task<HttpResponse> ApiService::makeRequest(RequestSender send)
{
    const HeaderMap headers = co_await getHeaders();
    console(QStringLiteral("请求头: ") + headerMapText(headers));
    const HttpResponse response = co_await send(headers);
    console(QStringLiteral("响应状态码: %1").arg(response.statusCode));
    if (response.statusCode != 401)
        co_return response;

    console(QStringLiteral("收到401错误，尝试刷新token"));
    std::optional<HttpResponse> retried;
    // A failed refresh is only logged, and the first 401 response is returned; handleResponse then
    // turns it into the expired-token Failure. Only Failure is caught here.
    try {
        co_await Services::auth().refreshToken();
        const HeaderMap fresh = co_await getHeaders();
        console(QStringLiteral("使用新token重试，新请求头: ") + headerMapText(fresh));
        retried = co_await send(fresh);
        console(QStringLiteral("重试后的响应状态码: %1").arg(retried->statusCode));
        if (retried->statusCode == 401)
            console(QStringLiteral("重试后仍然是401，token刷新失败，需要重新登录"));
    } catch (const Failure &f) {
        console(QStringLiteral("刷新token失败: ") + f.printable());
    }
    // A retry's response wins even when it is again 401.
    co_return retried ? *retried : response;
}

JsonDocument ApiService::handleResponse(const HttpResponse &response)
{
    const int status = response.statusCode;
    if (status == 200)
        return decodeJson(response);
    if (status == 401)
        throw Failure(QStringLiteral("Token已过期，请重新登录"));
    if (status == 403)
        throw Failure(QStringLiteral("没有权限执行此操作"));

    // A JSON object body yields its message, or the status if it has none. Any other body falls
    // through to the text excerpt.
    if (const auto doc = response.takeDocument()) {
        if (const JsonValue body = doc->root(); body.isObject()) {
            if (const auto message = messageMember(body))
                throw Failure(*message);
            throw Failure(QStringLiteral("请求失败: %1").arg(status));
        }
    }
    // An error page is shown to a person: its words only, and not all of them.
    const QString text = response.text();
    const QString shown = shownExcerpt(text);
    // With nothing readable in the body, only the status is reported.
    if (shown.isEmpty())
        throw Failure(QStringLiteral("请求失败: %1").arg(status));
    if (shown != text)
        console(QStringLiteral("响应体: ") + consoleBody(text));
    throw Failure(QStringLiteral("请求失败: ") + shown);
}

ApiService::RequestSender ApiService::sender(QByteArray method, QUrl url, std::optional<QByteArray> body, AnswerSize size)
{
    return [method = std::move(method), url = std::move(url), body = std::move(body), size](HeaderMap headers) {
        HttpRequest request;
        request.method = method;
        request.url = url;
        request.headers = std::move(headers);
        // Copies the captured body instead of moving it, so the same sender can be called again
        // for the retry after a 401.
        request.body = body;
        request.answerSize = size;
        return HttpClient::send(std::move(request));
    };
}

QCoro::Task<Json> ApiService::request(QByteArray method, QUrl url, std::optional<Json> body)
{
    RequestSender send = sender(std::move(method), std::move(url), body ? std::optional(jsonBytes(*body)) : std::nullopt);
    const HttpResponse response = co_await makeRequest(std::move(send));
    // Any non-200 status has already thrown in handleResponse, so only a decoded 200 body reaches
    // the caller.
    co_return handleResponse(response).root().toJson();
}
