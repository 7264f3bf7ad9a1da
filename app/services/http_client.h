#pragma once
// The one HTTP layer: every request of the client goes through send().
#include "mirelune_export.h"
#include "json.h"
#include "json_document.h"
#include "shown_text.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Header name → value, in insertion order.
using HeaderMap = QList<QPair<QString, QString>>;

// The header map as console text, "{Content-Type: application/json, Authorization: ***}",
// with the values of credential headers (isSecretHeader) masked.
MIRELUNE_EXPORT QString headerMapText(const HeaderMap &headers);

struct MIRELUNE_EXPORT HttpResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    // The headers as console text, "{content-type: application/json, set-cookie: ***}": names in
    // lower case, the values of credential headers (isSecretHeader) masked.
    QString headersConsoleText() const;
    // The body as text in the charset of its Content-Type: UTF-8 for JSON without a charset,
    // ISO-8859-1 for any other type without one.
    QString text() const;
    // The body for a console line: at most its first 1,000 characters, secrets masked.
    QString consoleText() const;
    // The body decoded as JSON (see JsonDocument); nullopt, with the reason, when it is not JSON.
    // Valid UTF-8 is decoded as it came; a body in another charset, or with invalid UTF-8, is
    // decoded from text() (invalid bytes replaced). A large body was decoded off the UI thread
    // when it arrived; that document is handed over (moved) the first time.
    std::optional<JsonDocument> takeDocument(QString *error = nullptr) const;

    // Bodies from this size on are decoded by a worker thread: on the UI thread a few hundred
    // kilobytes of JSON already take longer than a frame may.
    static constexpr qsizetype kDecodeOffThreadBytes = 64 * 1024;
    struct Decoded {
        std::optional<JsonDocument> json;
        QString error;
        bool taken = false;
    };
    std::shared_ptr<Decoded> decoded;
};

// How much an answer may hold, by what the endpoint returns.
enum class AnswerSize {
    Account,  // sign-in, renewal, the current user: small objects
    Page,     // one page or one record of the backend
    Document, // articles and terms: HTML inside JSON
};

// The limits every request is held to. The entry point keeps the defaults; tests shrink them.
struct MIRELUNE_EXPORT TransportLimits {
    std::chrono::milliseconds request{30'000}; // any request without a limit of its own
    qint64 accountBytes = 64 * 1024;
    qint64 pageBytes = 1024 * 1024;
    qint64 documentBytes = 4 * 1024 * 1024;

    qint64 bytesFor(AnswerSize size) const;
};

struct MIRELUNE_EXPORT HttpRequest {
    QByteArray method; // "GET", "POST", "PUT", "DELETE"
    QUrl url;
    HeaderMap headers;
    std::optional<QByteArray> body; // a body goes out as "application/json; charset=utf-8"
    // Hard limit on the whole exchange; unset takes TransportLimits::request.
    std::optional<std::chrono::milliseconds> limit;
    // The message of the failure raised when the limit passes.
    QString timeoutMessage = QStringLiteral("连接服务器超时");
    // A larger answer is refused: at once when its Content-Length says so, else as it arrives.
    AnswerSize answerSize = AnswerSize::Page;
};

// The network manager every request goes out through, and the limits requests are held to. The
// entry point builds one with the other services (Services::install); a test builds its own.
class MIRELUNE_EXPORT HttpTransport
{
public:
    explicit HttpTransport(const TransportLimits &limits = {});
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    QNetworkAccessManager &manager() const { return *m_manager; }
    const TransportLimits &limits() const { return m_limits; }

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    TransportLimits m_limits;
};

class MIRELUNE_EXPORT HttpClient
{
public:
    // Sends one request through the installed transport and yields its response, whatever the status.
    // Raises Failure(kind Network) when no response arrives, Failure(kind Timeout) past the limit,
    // Failure(kind Format, "服务器返回的数据过大") for an answer past its size.
    static QCoro::Task<HttpResponse> send(HttpRequest request);
};

// The body decoded as JSON (takeDocument). A body that is not JSON is written to the console
// ("JSON解析错误: ", "响应体: ") and raised as Failure(kind Format, "服务器返回的数据格式错误").
MIRELUNE_EXPORT JsonDocument decodeJson(const HttpResponse &response);

// The message of an answer past its size limit.
inline const QString kAnswerTooLarge = QStringLiteral("服务器返回的数据过大");
