#pragma once
// The backend REST client: shared transport (headers, 401 refresh-and-retry, status mapping)
// and the event, calendar, profile, log, user-list, feedback and article operations.
#include "mirelune_export.h"
#include "http_client.h"
#include "json.h"

#include <QCoroTask>
#include <functional>

class MIRELUNE_EXPORT ApiService
{
public:
    using RequestSender = std::function<QCoro::Task<HttpResponse>(HeaderMap)>;

    static QString baseUrl();

    // ---- transport ----
    static QCoro::Task<HeaderMap> getHeaders();
    // Sends through sender; a 401 gets one token refresh and one retry.
    static QCoro::Task<HttpResponse> makeRequest(RequestSender sender);
    // 200 → decoded JSON; anything else → Failure with the backend's or our message.
    static Json handleResponse(const HttpResponse &response);
    // One request with the given method/path/body through makeRequest, then handleResponse.
    static QCoro::Task<Json> request(QByteArray method, QUrl url, std::optional<Json> body = std::nullopt);
    // Same, sent once with getHeaders() and no 401 retry.
    static QCoro::Task<Json> requestDirect(QByteArray method, QUrl url, std::optional<Json> body = std::nullopt);
    // An address on the backend: baseUrl + path (path starts with "/api/").
    static QUrl url(const QString &path, const QList<QPair<QString, QString>> &query = {});

    // ---- operations (events, calendar, profile, logs, users, feedback, articles) ----
    // (declared below this line by the event-data work)
};
