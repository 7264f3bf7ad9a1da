// The profile, log, user-list, feedback and article operations of ApiService.
#include "api_service.h"

#include "auth_service.h"
#include "console.h"
#include "failure.h"
#include "services.h"

namespace {

// Page size for the usage logs and the article list. The same number goes out as "size" or
// "limit", so the server's pages line up with the page numbers that callers pass.
constexpr int kPageSize = 10;

// Raises a Format failure whose message is the fixed prefix followed by what. It is marked
// noreturn, so callers need no value after calling it.
[[noreturn]] void wrongShape(const QString &what)
{
    throw Failure(QStringLiteral("服务器返回的数据格式错误: ") + what, Failure::Kind::Format);
}

QString bodyText(const HttpResponse &response)
{
    return response.consoleText();
}

// Content-site addresses start from the auth service's contentUrl, not baseUrl. Path and query are
// joined as plain text, so any escaping of query values is up to the caller.
QUrl contentAddress(const QString &pathAndQuery)
{
    return QUrl(Services::auth().contentUrl() + pathAndQuery);
}

// The content site's envelope: the "data" member when "code" is 0, else its "msg" as the failure.
JsonDocument contentData(const HttpResponse &response, const QString &defaultMessage)
{
    // A JSON answer without a charset is UTF-8 (RFC 8259); read as Latin-1, as the status-blind
    // rule for other types has it, every Chinese character of an article would be garbled.
    std::optional<JsonDocument> decoded = response.takeDocument();
    // A body that did not decode at all fails with its own Format message before any member is
    // read.
    if (!decoded)
        throw Failure(QStringLiteral("内容站点返回的数据格式错误"), Failure::Kind::Format);
    const JsonValue envelope = decoded->root();
    if (!envelope.isObject())
        wrongShape(QStringLiteral("不是JSON对象"));
    const std::optional<JsonValue> code = envelope.find("code");
    // Success needs code present and numerically zero, as an integer or as a float such as 0.0. A
    // missing code, a string "0" or any other number falls through to the msg failure:
    // {"code":0.0} passes, {"code":"0"} raises.
    const bool zero = code
        && ((code->isInteger() && code->saturatedInt64() == 0) || (code->type() == JsonValue::Type::Float && code->float64() == 0));
    // The envelope's msg becomes the failure text, or the caller's defaultMessage when msg is
    // absent; no kind is given here.
    if (!zero)
        throw Failure(failureMember(envelope, "msg").value_or(defaultMessage));
    const std::optional<JsonValue> data = envelope.find("data");
    // A null, array or missing data is a Format failure, so callers of contentData always get an
    // object root.
    if (!data || !data->isObject())
        wrongShape(QStringLiteral("data 不是对象"));
    // The returned document keeps the whole decoded answer but is rooted at data, so the caller's
    // root() is the data object.
    return std::move(*decoded).rootedAt(*data);
}

// A document with an empty-object root, for answers that carry nothing. The literal always parses,
// so the optional is dereferenced without a check.
JsonDocument emptyObject()
{
    return *JsonDocument::parse("{}");
}

// Shared body of getSmsRecords and getVoiceRecords. path picks the log; errorLine and prefix
// become guarded's Failing. Arguments are captured by value because the coroutine runs after this
// call returns.
QCoro::Task<UsageResponse> usagePage(QString path, int page, QString errorLine, QString prefix)
{
    std::function<QCoro::Task<UsageResponse>()> steps = [path, page]() -> QCoro::Task<UsageResponse> {
        // Example: page 2 of the SMS log asks for /api/usage/sms?page=2&size=10.
        const QUrl target = ApiService::url(path, {{QStringLiteral("page"), QString::number(page)},
                                                   {QStringLiteral("size"), QString::number(kPageSize)}});
        ApiService::RequestSender send = ApiService::sender("GET", target);
        const HttpResponse response = co_await ApiService::makeRequest(std::move(send));
        const JsonDocument doc = ApiService::handleResponse(response);
        const JsonValue data = doc.root();
        const auto content = data.find("content");
        // Only a content array is counted. More than kMaxItemsPerPage (100) items for a page of 10
        // is refused before UsageResponse is built; any other shape goes straight to
        // UsageResponse::fromJson.
        if (content && content->isArray() && content->size() > ApiService::kMaxItemsPerPage)
            wrongShape(QStringLiteral("条目数量 %1 远超请求的数量").arg(content->size()));
        co_return UsageResponse::fromJson(data);
    };
    return ApiService::guarded<UsageResponse>({errorLine, prefix}, std::move(steps));
}

} // namespace

// PUT of username and email to the profile endpoint. The answer must be a JSON object and is read
// as the updated User.
QCoro::Task<User> ApiService::updateUserProfile(QString username, QString email)
{
    std::function<QCoro::Task<User>()> steps = [username, email]() -> QCoro::Task<User> {
        Json body = Json::object();
        body["username"] = toStd(username);
        body["email"] = toStd(email);
        // changePassword uses the same endpoint, so the field names in the body decide which
        // change the server makes.
        RequestSender send = sender("PUT", url(QStringLiteral("/api/auth/profile")), jsonBytes(body));
        const HttpResponse response = co_await makeRequest(std::move(send));
        console(QStringLiteral("更新用户资料响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("更新用户资料响应内容: ") + bodyText(response));
        // handleResponse raises for any status other than 200, so the object check below only sees
        // successful answers.
        const JsonDocument data = handleResponse(response);
        if (!data.root().isObject())
            wrongShape(QStringLiteral("不是JSON对象"));
        co_return User::fromJson(data.root());
    };
    return guarded<User>({QStringLiteral("Error updating user profile: "), QStringLiteral("更新资料失败: ")}, std::move(steps));
}

// The parameter order is new then old, but the body names each field, so only the call site's
// order matters.
QCoro::Task<void> ApiService::changePassword(QString newPassword, QString oldPassword)
{
    std::function<QCoro::Task<void>()> steps = [newPassword, oldPassword]() -> QCoro::Task<void> {
        Json body = Json::object();
        body["oldPassword"] = toStd(oldPassword);
        body["newPassword"] = toStd(newPassword);
        RequestSender send = sender("PUT", url(QStringLiteral("/api/auth/profile")), jsonBytes(body));
        const HttpResponse response = co_await makeRequest(std::move(send));
        console(QStringLiteral("修改密码响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("修改密码响应内容: ") + bodyText(response));
        // The decoded value is discarded; the call is kept because it raises on a non-200 status
        // or an undecodable answer.
        handleResponse(response);
    };
    return guarded<void>({QStringLiteral("Error changing password: "), QStringLiteral("修改密码失败: ")}, std::move(steps));
}

QCoro::Task<void> ApiService::deleteAccount()
{
    std::function<QCoro::Task<void>()> steps = []() -> QCoro::Task<void> {
        RequestSender send = sender("DELETE", url(QStringLiteral("/api/auth/account")));
        const HttpResponse response = co_await makeRequest(std::move(send));
        console(QStringLiteral("注销账号响应状态码: %1").arg(response.statusCode));
        // An answer without a body has still deleted the account.
        if ((response.statusCode == 200 || response.statusCode == 204) && response.body.trimmed().isEmpty())
            co_return;
        // Any other answer is checked by handleResponse only for its failure. A 200 with a
        // decodable body passes, and its content is ignored.
        handleResponse(response);
    };
    return guarded<void>({QStringLiteral("Error deleting account: "), QStringLiteral("注销账号失败: ")}, std::move(steps));
}

// SMS log, pages from 0, 10 records each, through usagePage.
QCoro::Task<UsageResponse> ApiService::getSmsRecords(int page)
{
    return usagePage(QStringLiteral("/api/usage/sms"), page, QStringLiteral("Error loading SMS records: "),
                     QStringLiteral("获取短信记录失败: "));
}

// Voice-call log, same paging and checks as getSmsRecords.
QCoro::Task<UsageResponse> ApiService::getVoiceRecords(int page)
{
    return usagePage(QStringLiteral("/api/usage/voice"), page, QStringLiteral("Error loading voice records: "),
                     QStringLiteral("获取电话记录失败: "));
}

QCoro::Task<QList<User>> ApiService::getUsers()
{
    // Raises like its siblings: made-up sample users would pass for real accounts.
    std::function<QCoro::Task<QList<User>>()> steps = []() -> QCoro::Task<QList<User>> {
        const QUrl target = url(QStringLiteral("/api/user/getAll"));
        // Headers are fetched here and the sender is called directly instead of through
        // makeRequest. A 401 therefore gets no token refresh or retry and reaches handleResponse
        // as a failure.
        const HeaderMap headers = co_await getHeaders();
        RequestSender send = sender("GET", target);
        const HttpResponse response = co_await send(headers);
        const JsonDocument doc = handleResponse(response);
        const JsonValue data = doc.root();
        QList<User> users;
        // A non-array answer gives an empty list, not a failure. Inside an array, any non-object
        // element fails the whole call.
        if (data.isArray()) {
            users.reserve(data.size());
            for (const JsonValue element : data.elements()) {
                if (!element.isObject())
                    wrongShape(QStringLiteral("用户列表的元素不是对象"));
                users.append(User::fromJson(element));
            }
        }
        co_return users;
    };
    return guarded<QList<User>>({QStringLiteral("Error loading users: "), QStringLiteral("获取用户列表失败: ")}, std::move(steps));
}

QCoro::Task<JsonDocument> ApiService::submitFeedback(std::optional<QString> contact, QString content, QString type)
{
    std::function<QCoro::Task<JsonDocument>()> steps = [contact, content, type]() -> QCoro::Task<JsonDocument> {
        Json body = Json::object();
        body["type"] = toStd(type);
        body["content"] = toStd(content);
        // An absent contact is sent as JSON null rather than left out, so the "contact" key is
        // always in the body.
        body["contact"] = contact ? Json(toStd(*contact)) : Json(nullptr);
        RequestSender send = sender("POST", url(QStringLiteral("/api/feedback")), jsonBytes(body));
        const HttpResponse response = co_await makeRequest(std::move(send));
        JsonDocument data = handleResponse(response);
        if (!data.root().isObject())
            wrongShape(QStringLiteral("不是JSON对象"));
        // With a data member, null gives an empty object, an object becomes the root, and anything
        // else is a Format failure. Without one, the whole answer is returned.
        if (const std::optional<JsonValue> inner = data.root().find("data")) {
            if (inner->isNull())
                co_return emptyObject();
            if (!inner->isObject())
                wrongShape(QStringLiteral("data 不是对象"));
            co_return std::move(data).rootedAt(*inner);
        }
        co_return data;
    };
    return guarded<JsonDocument>({QStringLiteral("Error submitting feedback: "), QStringLiteral("提交反馈失败: ")}, std::move(steps));
}

QCoro::Task<JsonDocument> ApiService::getArticleList(int categoryId, int page)
{
    // The content site is asked directly through HttpClient: no auth headers, no 401 retry and no
    // status mapping. Success is judged only by the envelope's code.
    std::function<QCoro::Task<JsonDocument>()> steps = [categoryId, page]() -> QCoro::Task<JsonDocument> {
        HttpRequest request;
        request.method = "GET";
        // Asks for the Document answer size instead of the Page size that sender uses by default.
        request.answerSize = AnswerSize::Document;
        // Example: category 2, page 1 appends /api/index/articleList/?id=2&page=1&limit=10 to
        // contentUrl. All three values are integers, so nothing in the query needs escaping.
        request.url = contentAddress(QStringLiteral("/api/index/articleList/?id=%1&page=%2&limit=%3")
                                         .arg(categoryId)
                                         .arg(page)
                                         .arg(kPageSize));
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        JsonDocument data = contentData(response, QStringLiteral("获取教程列表失败"));
        const auto list = data.root().find("list");
        // Same 100-item bound as the usage logs, checked on data.list. Other shapes of list pass
        // unchecked.
        if (list && list->isArray() && list->size() > kMaxItemsPerPage)
            wrongShape(QStringLiteral("条目数量 %1 远超请求的数量").arg(list->size()));
        co_return data;
    };
    return guarded<JsonDocument>({QStringLiteral("Error getting article list: "), QStringLiteral("获取教程列表失败: ")}, std::move(steps));
}

QCoro::Task<JsonDocument> ApiService::getArticleInfo(qint64 articleId)
{
    std::function<QCoro::Task<JsonDocument>()> steps = [articleId]() -> QCoro::Task<JsonDocument> {
        HttpRequest request;
        request.method = "GET";
        request.answerSize = AnswerSize::Document;
        request.url = contentAddress(QStringLiteral("/api/index/articleInfo/?id=%1").arg(articleId));
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        JsonDocument data = contentData(response, QStringLiteral("获取教程详情失败"));
        const auto info = data.root().find("info");
        // A missing or null info means the site has no such article. An empty object is returned
        // instead of a failure, so callers must test for emptiness.
        if (!info || info->isNull())
            co_return emptyObject();
        if (!info->isObject())
            wrongShape(QStringLiteral("info 不是对象"));
        co_return std::move(data).rootedAt(*info);
    };
    return guarded<JsonDocument>({QStringLiteral("Error getting article info: "), QStringLiteral("获取教程详情失败: ")}, std::move(steps));
}
