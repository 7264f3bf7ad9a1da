/*
 * Sends every request and reads its answer under a time limit and a size limit. send() copies the
 * request's headers into a QNetworkRequest and sends it through the installed transport's manager.
 * It gathers the body chunk by chunk, aborts on a timeout or an oversized answer, and raises
 * Failure for those and for connection errors; any HTTP status is returned as a response. A body
 * of kDecodeOffThreadBytes or more is parsed as JSON on a worker thread and kept in
 * response.decoded, which takeDocument() hands over once. The HttpResponse helpers take the
 * charset from Content-Type to decode text, and mask secrets for the console.
 */
#include "http_client.h"

#include "console.h"
#include "failure.h"
#include "services.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QtConcurrent/QtConcurrentRun>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimer>

namespace {

// Declared here because text() below uses it before its definition in the second anonymous
// namespace.
QByteArray charsetOf(const HttpResponse &response);

QString networkMessage(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("无法连接到服务器");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("服务器连接已断开");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("找不到服务器");
    case QNetworkReply::TimeoutError: return QStringLiteral("连接服务器超时");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("安全连接失败");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError: return QStringLiteral("网络不可用");
    // Any error not listed, OperationCanceledError included (used when the reply vanished), gets
    // this generic message.
    default: return QStringLiteral("网络请求失败");
    }
}

} // namespace

QString headerMapText(const HeaderMap &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers) {
        parts << name + QStringLiteral(": ") + (isSecretHeader(name) ? kMasked : value);
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString HttpResponse::headersConsoleText() const
{
    QStringList parts;
    for (const auto &[name, value] : headers) {
        // The name is lower-cased before the secret check as well as for display.
        const QString key = QString::fromLatin1(name).toLower();
        parts << key + QStringLiteral(": ") + (isSecretHeader(key) ? kMasked : QString::fromLatin1(value));
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString HttpResponse::text() const
{
    QStringDecoder decoder(charsetOf(*this).constData());
    // A charset name Qt does not know gives an invalid decoder, so the body is read as UTF-8
    // instead.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

namespace {

// The charset a body is decoded from (text()), lower case.
QByteArray charsetOf(const HttpResponse &response)
{
    const QByteArray contentType = response.header("Content-Type").toLower();
    QByteArray charset;
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        // The last charset parameter wins and its quotes are dropped; 8 is the length of
        // "charset=". Example: "Text/HTML; charset=\"UTF-8\"" is lower-cased first and yields
        // "utf-8".
        if (p.startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    if (charset.isEmpty()) {
        const QByteArray mime = contentType.split(';').value(0).trimmed();
        // A "+json" suffix counts as JSON too, so "application/problem+json" without a charset
        // decodes as UTF-8.
        const bool json = mime == "application/json" || mime.endsWith("+json");
        charset = json ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    }
    return charset;
}

std::optional<JsonDocument> decodeBody(const HttpResponse &response, QString *error)
{
    if (QStringConverter::encodingForName(charsetOf(response).constData()) == QStringConverter::Utf8) {
        // Valid UTF-8 decodes to the same text it is: skip the round trip through QString. The
        // text decoder drops one byte-order mark first, so this does too.
        std::string_view bytes(response.body.constData(), size_t(response.body.size()));
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        auto doc = JsonDocument::parse(bytes, error);
        // A failed parse of valid UTF-8 is a real JSON error and is returned with its reason. Only
        // invalid UTF-8 falls through, so that text() can replace the bad bytes and the parse is
        // tried again.
        if (doc || JsonDocument::isUtf8(bytes))
            return doc;
    }
    const QByteArray utf8 = response.text().toUtf8();
    return JsonDocument::parse(std::string_view(utf8.constData(), size_t(utf8.size())), error);
}

} // namespace

std::optional<JsonDocument> HttpResponse::takeDocument(QString *error) const
{
    // decoded is a shared_ptr, so copies of one response share it: whichever copy asks first gets
    // the document, and later calls decode the body again.
    if (decoded && !decoded->taken) {
        decoded->taken = true;
        if (error)
            *error = decoded->error;
        return std::move(decoded->json);
    }
    return decodeBody(*this, error);
}

JsonDocument decodeJson(const HttpResponse &response)
{
    QString reason;
    if (auto json = response.takeDocument(&reason))
        return std::move(*json);
    console(QStringLiteral("JSON解析错误: ") + reason);
    console(QStringLiteral("响应体: ") + response.consoleText());
    throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
}

QString HttpResponse::consoleText() const
{
    // Decoding a few bytes per shown character is enough; a long body is not decoded whole.
    const qsizetype head = kConsoleBodyChars * 4 + 4;
    if (body.size() <= head)
        return consoleBody(text());
    HttpResponse start;
    // The headers come along so the head decodes in the same charset as the full body.
    start.headers = headers;
    start.body = body.left(head);
    return maskSecrets(start.text().left(kConsoleBodyChars)) + QStringLiteral("…（共%1字节）").arg(body.size());
}

qint64 TransportLimits::bytesFor(AnswerSize size) const
{
    switch (size) {
    case AnswerSize::Account: return accountBytes;
    case AnswerSize::Page: return pageBytes;
    case AnswerSize::Document: return documentBytes;
    }
    // Reached only for a value outside the enum; it then gets the Page limit.
    return pageBytes;
}

HttpTransport::HttpTransport(const TransportLimits &limits)
    : m_manager(std::make_unique<QNetworkAccessManager>())
    , m_limits(limits)
{
    // Redirects are not followed: a 3xx answer comes back as the response with that status.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpTransport::~HttpTransport() = default;

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    QNetworkRequest req(request.url);
    bool hasContentType = false;
    for (const auto &[name, value] : request.headers) {
        QString v = value;
        // The name is matched case-insensitively. Only the exact value "application/json", on a
        // request with a body, gains the charset; any other value goes out unchanged.
        if (name.compare(QStringLiteral("Content-Type"), Qt::CaseInsensitive) == 0) {
            hasContentType = true;
            if (request.body && v == QStringLiteral("application/json"))
                v = QStringLiteral("application/json; charset=utf-8");
        }
        req.setRawHeader(name.toUtf8(), v.toUtf8());
    }
    if (request.body && !hasContentType)
        req.setRawHeader("Content-Type", "application/json; charset=utf-8");

    const HttpTransport &transport = Services::transport();
    const qint64 maxBytes = transport.limits().bytesFor(request.answerSize);
    const std::chrono::milliseconds timeLimit = request.limit.value_or(transport.limits().request);

    // The reply belongs to the transport's manager; should that go first, so does the reply.
    QPointer<QNetworkReply> reply(request.body
                                      ? transport.manager().sendCustomRequest(req, request.method, *request.body)
                                      : transport.manager().sendCustomRequest(req, request.method));
    // The guard runs on every exit, throws included. The QPointer keeps it from touching a reply
    // the manager has already deleted.
    const auto dropReply = qScopeGuard([&reply] {
        if (reply)
            reply->deleteLater();
    });
    // Small reads: the network thread waits for us instead of buffering an endless body.
    reply->setReadBufferSize(256 * 1024);

    enum class Stop { No, TimedOut, TooLarge };
    Stop stop = Stop::No;
    QByteArray body;
    QObject scope; // the connections below end with this frame
    QNetworkReply *r = reply.get();
    // The first reason wins, so a timeout that fires after TooLarge does not change the failure
    // reported.
    auto stopWith = [&stop, r](Stop why) {
        if (stop != Stop::No)
            return;
        stop = why;
        // Queued: the reply is not aborted inside its own signal, nor this coroutine ended there.
        QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(r, &QNetworkReply::metaDataChanged, &scope, [r, maxBytes, &stopWith] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        // Refuses before any body arrives. Example: with the Account limit of 65,536 bytes, a
        // Content-Length of 100,000 stops the reply at once.
        if (length.isValid() && length.toLongLong() > maxBytes)
            stopWith(Stop::TooLarge);
    });
    QObject::connect(r, &QNetworkReply::readyRead, &scope, [r, maxBytes, &stop, &stopWith, &body] {
        // The chunk is read even after a stop, so the reply's read buffer keeps draining until the
        // queued abort runs.
        const QByteArray chunk = r->readAll();
        if (stop != Stop::No)
            return;
        body.append(chunk);
        if (body.size() > maxBytes) {
            // Cleared so an oversized body is not held until the coroutine ends.
            body.clear();
            stopWith(Stop::TooLarge);
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    if (timeLimit.count() > 0) {
        QObject::connect(&limit, &QTimer::timeout, &scope, [&stopWith] { stopWith(Stop::TimedOut); });
        limit.start(timeLimit);
    }
    // A reply that has already finished emits no further signal, so waiting on it would never
    // resume.
    if (!reply->isFinished())
        co_await qCoro(r).waitForFinished();
    limit.stop();
    // The reply is gone when its manager was destroyed during the wait, and that is reported as a
    // cancelled network request.
    if (!reply)
        throw Failure(networkMessage(QNetworkReply::OperationCanceledError), Failure::Kind::Network, request.url.toString());
    if (stop == Stop::No) {
        // Bytes that came in after the last readyRead are collected here, and the size limit is
        // checked again over the whole body.
        body.append(reply->readAll());
        if (body.size() > maxBytes)
            stop = Stop::TooLarge;
    }

    // The stop reasons are checked before reply->error(): the abort they queued also sets an
    // error, which would otherwise be reported as a network failure.
    if (stop == Stop::TimedOut)
        throw Failure(request.timeoutMessage, Failure::Kind::Timeout, request.url.toString());
    if (stop == Stop::TooLarge)
        throw Failure(kAnswerTooLarge, Failure::Kind::Format, request.url.toString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 100 are connection-level: no response, or one that broke off midway.
    const bool brokenOff = reply->error() > QNetworkReply::NoError && reply->error() < QNetworkReply::ProxyConnectionRefusedError;
    if (!status.isValid() || brokenOff) {
        throw Failure(networkMessage(reply->error()), Failure::Kind::Network, request.url.toString());
    }
    HttpResponse response;
    response.statusCode = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    response.body = std::move(body);
    if (response.body.size() >= HttpResponse::kDecodeOffThreadBytes) {
        // The worker gets its own copy of the (shared) body and headers; the document it builds
        // comes back whole.
        HttpResponse raw;
        raw.headers = response.headers;
        raw.body = response.body;
        // The lambda captures its own copy of raw, so the worker holds the headers and body itself
        // and parses them there with the same charset rules as takeDocument().
        QFuture<std::shared_ptr<HttpResponse::Decoded>> decoding = QtConcurrent::run([raw] {
            auto d = std::make_shared<HttpResponse::Decoded>();
            d->json = decodeBody(raw, &d->error);
            return d;
        });
        // The Decoded record is attached to the response, and the first takeDocument() call takes
        // it without parsing again.
        response.decoded = co_await decoding;
    }
    co_return response;
}
