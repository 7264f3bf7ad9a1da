#pragma once
// The backend REST client: shared transport (headers, 401 refresh-and-retry, status mapping)
// and the event, calendar, profile, log, user-list, feedback and article operations.
#include "mirelune_export.h"
#include "console.h"
#include "failure.h"
#include "http_client.h"
#include "json.h"
#include "event.h"
#include "reminder_record.h"
#include "usage_record.h"
#include "user.h"

#include <QCoroTask>
#include <QObject>
#include <functional>

// Told when an event was created, changed or deleted through ApiService, for what keeps its own
// copy of the events (the desktop notifications).
class MIRELUNE_EXPORT EventChanges : public QObject
{
    Q_OBJECT
public:
    static EventChanges &instance();
Q_SIGNALS:
    void changed();
};

class MIRELUNE_EXPORT ApiService
{
public:
    using RequestSender = std::function<QCoro::Task<HttpResponse>(HeaderMap)>;

    static QString baseUrl();

    // ---- transport ----
    static QCoro::Task<HeaderMap> getHeaders();
    // Sends through send; a 401 gets one token refresh and one retry.
    static QCoro::Task<HttpResponse> makeRequest(RequestSender send);
    // 200 → decoded JSON; anything else → Failure with the backend's or our message.
    static JsonDocument handleResponse(const HttpResponse &response);
    // One request with the given method/path/body through makeRequest, then handleResponse; the
    // answer as an ordered Json.
    static QCoro::Task<Json> request(QByteArray method, QUrl url, std::optional<Json> body = std::nullopt);
    // A request sender for makeRequest: one request with fixed method, address and body.
    static RequestSender sender(QByteArray method, QUrl url, std::optional<QByteArray> body = std::nullopt,
                                AnswerSize size = AnswerSize::Page);
    // An address on the backend: baseUrl + path (path starts with "/api/").
    static QUrl url(const QString &path, const QList<QPair<QString, QString>> &query = {});

    // What an operation writes and raises when one of its steps fails.
    struct Failing {
        QString consoleLine; // followed by the failure's printable form
        QString prefix;      // of the raised failure, around the caught one's printable form
    };
    // Runs an operation's steps; any failure is written to the console and raised again behind
    // the operation's prefix, so prefixes nest.
    template<typename T>
    static QCoro::Task<T> guarded(Failing failing, std::function<QCoro::Task<T>()> steps);

    // More items than this on one page of 10 is not an answer to what was asked.
    static constexpr int kMaxItemsPerPage = 100;
    // A page of the event list from its decoded answer: {"content": [...], "hasNext", "totalElements"}
    // or a bare array of events. Raises Failure (kind Format) for another shape.
    static EventListPage readEventPage(const JsonValue &data);

    // ---- operations (events, calendar, profile, logs, users, feedback, articles) ----

    // One page of the signed-in user's active events, 10 a page from page 0.
    // The current user is fetched first; no request goes out for an implausible user id.
    // The list leaves out events that repeat every day; the export asks for them too.
    static QCoro::Task<EventListPage> getActiveEventsWithPagination(int page, std::optional<QString> search = std::nullopt,
                                                                    std::optional<qint64> category = std::nullopt,
                                                                    bool showDailyData = false);
    // Every active event of the signed-in user, daily ones too, page by page, each once.
    static QCoro::Task<QList<Event>> getAllActiveEvents();
    static QCoro::Task<Event> getEventById(qint64 id);
    // body: the event save body of the event form.
    static QCoro::Task<Event> createEventFull(Json body);
    static QCoro::Task<Event> updateEvent(qint64 id, Json body);
    static QCoro::Task<void> deleteEvent(qint64 id);
    // The calendar queries never fail: a failure reads as a month or day without events.
    static QCoro::Task<QList<int>> getCalendarDays(int year, int month, bool showDailyData);
    static QCoro::Task<QList<Event>> getCalendarEvents(int year, int month, int day, bool showDailyData);
    // The same two queries for callers that must tell a failure from an empty answer: they raise it.
    static QCoro::Task<QList<int>> fetchCalendarDays(int year, int month, bool showDailyData);
    static QCoro::Task<QList<Event>> fetchCalendarEvents(int year, int month, int day, bool showDailyData);
    static QCoro::Task<QList<ReminderRecord>> getEventReminderRecords(qint64 eventId);

    static QCoro::Task<User> updateUserProfile(QString username, QString email);
    static QCoro::Task<void> changePassword(QString newPassword, QString oldPassword);
    static QCoro::Task<void> deleteAccount();
    // Pages count from 0, 10 records each.
    static QCoro::Task<UsageResponse> getSmsRecords(int page);
    static QCoro::Task<UsageResponse> getVoiceRecords(int page);
    static QCoro::Task<QList<User>> getUsers();
    // type: the feedback kind key; contact goes out as null when absent. The answer's "data"
    // object (or the answer itself when it has none).
    static QCoro::Task<JsonDocument> submitFeedback(std::optional<QString> contact, QString content, QString type);

    // The content site: no headers, status not read, answers {"code", "msg", "data"}.
    // categoryId 1 about, 2 tutorials, 3 news; pages count from 1. The page's "data" object.
    static QCoro::Task<JsonDocument> getArticleList(int categoryId, int page);
    // The article object, or an empty object when the site has none.
    static QCoro::Task<JsonDocument> getArticleInfo(qint64 articleId);
};

template<typename T>
QCoro::Task<T> ApiService::guarded(Failing failing, std::function<QCoro::Task<T>()> steps)
{
    try {
        QCoro::Task<T> task = steps();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return;
        } else {
            co_return co_await std::move(task);
        }
    } catch (const std::exception &e) {
        const Failure f = asFailure(e);
        console(failing.consoleLine + f.printable());
        throw Failure::wrap(failing.prefix, f);
    }
}
