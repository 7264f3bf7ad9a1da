#include "http_client.h"

#include "failure.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedPointer>
#include <QStringDecoder>
#include <QTimer>

namespace {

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
    default: return QStringLiteral("网络请求失败");
    }
}

} // namespace

QString headerMapText(const HeaderMap &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers) {
        const bool secret = name.compare(QStringLiteral("Authorization"), Qt::CaseInsensitive) == 0;
        parts << name + QStringLiteral(": ") + (secret ? QStringLiteral("***") : value);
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
    const QByteArray contentType = header("Content-Type").toLower();
    QByteArray charset;
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        if (p.startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    if (charset.isEmpty()) {
        const QByteArray mime = contentType.split(';').value(0).trimmed();
        const bool json = mime == "application/json" || mime.endsWith("+json");
        charset = json ? QByteArray("utf-8") : QByteArray("iso-8859-1");
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

QNetworkAccessManager &HttpClient::manager()
{
    // Lives for the whole process, outside every coroutine; replies may outlast any caller.
    static auto *nam = [] {
        auto *m = new QNetworkAccessManager;
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        return m;
    }();
    return *nam;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    QNetworkRequest req(request.url);
    bool hasContentType = false;
    for (const auto &[name, value] : request.headers) {
        QString v = value;
        if (name.compare(QStringLiteral("Content-Type"), Qt::CaseInsensitive) == 0) {
            hasContentType = true;
            if (request.body && v == QStringLiteral("application/json"))
                v = QStringLiteral("application/json; charset=utf-8");
        }
        req.setRawHeader(name.toUtf8(), v.toUtf8());
    }
    if (request.body && !hasContentType)
        req.setRawHeader("Content-Type", "application/json; charset=utf-8");

    QScopedPointer<QNetworkReply, QScopedPointerDeleteLater> reply(
        request.body ? manager().sendCustomRequest(req, request.method, *request.body)
                     : manager().sendCustomRequest(req, request.method));

    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    if (request.limit.count() > 0) {
        QObject::connect(&limit, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
            timedOut = true;
            // Queued: the coroutine (and this timer with it) ends outside the timer's own signal.
            QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        limit.start(request.limit);
    }
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    limit.stop();

    if (timedOut) {
        throw Failure(request.timeoutMessage.isEmpty() ? QStringLiteral("请求超时") : request.timeoutMessage,
                      Failure::Kind::Timeout, request.url.toString());
    }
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
    response.body = reply->readAll();
    co_return response;
}
