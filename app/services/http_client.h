#pragma once
// The one HTTP layer: every request of the client goes through send().
#include "mirelune_export.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

// Header name → value, in insertion order.
using HeaderMap = QList<QPair<QString, QString>>;

// The header map as console text, "{Content-Type: application/json, Authorization: ***}",
// with the authorisation value masked.
MIRELUNE_EXPORT QString headerMapText(const HeaderMap &headers);

struct MIRELUNE_EXPORT HttpResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    // The body as text in the charset of its Content-Type: UTF-8 for JSON without a charset,
    // ISO-8859-1 for any other type without one.
    QString text() const;
};

struct MIRELUNE_EXPORT HttpRequest {
    QByteArray method; // "GET", "POST", "PUT", "DELETE"
    QUrl url;
    HeaderMap headers;
    std::optional<QByteArray> body; // a body goes out as "application/json; charset=utf-8"
    // Hard limit on the whole exchange; zero waits as long as the connection lives.
    std::chrono::milliseconds limit{0};
    // The message of the failure raised when the limit passes.
    QString timeoutMessage;
};

class MIRELUNE_EXPORT HttpClient
{
public:
    // Sends one request and yields its response, whatever the status.
    // Raises Failure(kind Network) when no response arrives, Failure(kind Timeout) past the limit.
    static QCoro::Task<HttpResponse> send(HttpRequest request);

private:
    static QNetworkAccessManager &manager();
};
