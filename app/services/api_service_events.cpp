// The event and calendar operations of ApiService.
#include "api_service.h"

#include "auth_service.h"
#include "clock.h"
#include "console.h"
#include "failure.h"
#include "services.h"

#include <QSet>

#include <limits>

namespace {

// Sent as the size of every event page. readEventPage also compares a bare array's length against
// it to guess hasNext.
constexpr int kPageSize = 10;
// Same bound as the add-event screen: ids above it are not ours.
constexpr qint64 kMaxUserId = 1'000'000'000;

QString numberText(qint64 n)
{
    return QString::number(n);
}

// Lowercase true/false, used both in query values and in console lines.
QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The fully encoded form, so logged addresses show the query escaping exactly as sent.
QString address(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString bodyText(const HttpResponse &response)
{
    return response.consoleText();
}

// Declared ahead so that eventsOf can call it; the definition follows eventsOf.
[[noreturn]] void wrongShape(const QString &what);

// More events than one day of a calendar can hold in any real account.
constexpr qsizetype kMaxEventsPerDay = 1000;

// The events of a decoded array. An answer with far more events than asked for is refused before
// any record is built; an event that cannot be read is left out with a console line, so one bad
// record does not hide the others.
QList<Event> eventsOf(const JsonValue &array, qsizetype maxItems = ApiService::kMaxItemsPerPage)
{
    // Checked on the raw array before any Event is built. For example, 101 elements on a page
    // fail, while 101 on a calendar day pass under kMaxEventsPerDay.
    if (array.size() > maxItems)
        wrongShape(QStringLiteral("条目数量 %1 远超请求的数量").arg(array.size()));
    // One reading moment for all events of the answer, so every event is read against the same
    // time.
    const QDateTime now = Event::readingMoment();
    QList<Event> events;
    events.reserve(array.size());
    qsizetype index = 0;
    for (const JsonValue element : array.elements()) {
        // Only Failure is caught and skipped; any other exception type still ends the whole call.
        try {
            events.append(Event::fromJson(element, now));
        } catch (const Failure &f) {
            // The position counts from 1 in the console, and index advances for skipped elements
            // too, so it matches the element's place in the answer.
            console(QStringLiteral("跳过无法读取的事件（第%1条）: ").arg(index + 1) + f.message());
        }
        ++index;
    }
    return events;
}

[[noreturn]] void wrongShape(const QString &what)
{
    throw Failure(QStringLiteral("服务器返回的数据格式错误: ") + what, Failure::Kind::Format);
}

// Closing rules of 48 and 42 '=' for the two calendar log blocks.
const QString kCalendarRule48 = QString(48, QLatin1Char('='));
const QString kCalendarRule42 = QString(42, QLatin1Char('='));

} // namespace

QCoro::Task<EventListPage> ApiService::getActiveEventsWithPagination(int page, std::optional<QString> search,
                                                                     std::optional<qint64> category, bool showDailyData)
{
    std::function<QCoro::Task<EventListPage>()> steps = [page, search, category, showDailyData]() -> QCoro::Task<EventListPage> {
        // The user is refreshed on every page call, so getAllActiveEvents makes one user fetch per
        // page.
        const std::optional<User> user = co_await Services::auth().refreshUserInfo();
        // No user reads as id 0, which the check refuses along with ids above kMaxUserId. The
        // failure then goes through guarded like any other.
        const qint64 userId = user ? user->id : 0;
        if (userId == 0 || userId > kMaxUserId)
            throw Failure(QStringLiteral("用户信息异常，请重新登录"));

        QList<QPair<QString, QString>> query = {
            {QStringLiteral("page"), numberText(page)},
            {QStringLiteral("size"), numberText(kPageSize)},
            {QStringLiteral("userId"), numberText(userId)},
        };
        // An empty search string counts as no search and is not sent. Category is sent whenever
        // present, 0 included.
        if (search && !search->isEmpty())
            query.append({QStringLiteral("search"), *search});
        if (category)
            query.append({QStringLiteral("category"), numberText(*category)});
        // showDailyData is always in the query, whether true or false.
        query.append({QStringLiteral("showDailyData"), boolText(showDailyData)});
        const QUrl target = url(QStringLiteral("/api/event/getActive/page"), query);

        console(QStringLiteral("调用接口: GET ") + address(target));
        console(QStringLiteral("请求参数: userId=%1, page=%2, size=%3, search=%4, category=%5, showDailyData=%6")
                    .arg(numberText(userId), numberText(page), numberText(kPageSize),
                         search ? *search : QStringLiteral("null"),
                         category ? numberText(*category) : QStringLiteral("null"), boolText(showDailyData)));
        RequestSender send = sender("GET", target);
        const HttpResponse response = co_await makeRequest(std::move(send));
        console(QStringLiteral("接口响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("接口响应内容: ") + bodyText(response));
        const JsonDocument data = handleResponse(response);
        // readEventPage validates and bounds the page. The summary line is written only for the
        // paged-object form.
        const EventListPage result = readEventPage(data.root());
        if (data.root().isObject() && data.root().find("content")) {
            console(QStringLiteral("解析分页数据: totalElements=%1, hasNext=%2, eventsCount=%3")
                        .arg(numberText(result.totalElements), boolText(result.hasNext), numberText(result.events.size())));
        }
        co_return result;
    };
    return guarded<EventListPage>({QStringLiteral("Error loading events: "), QStringLiteral("获取事件列表失败: ")}, std::move(steps));
}

// Not wrapped in guarded. A failing page has already been logged and prefixed by
// getActiveEventsWithPagination, and the events gathered so far are dropped with it.
QCoro::Task<QList<Event>> ApiService::getAllActiveEvents()
{
    // Enough for any account the server allows; a peer that keeps saying "there is more" stops here.
    constexpr int kMaxPages = 2000;
    QList<Event> events;
    // Ids already kept across pages; the first copy of an event wins.
    QSet<qint64> seen;
    for (int page = 0; page < kMaxPages; ++page) {
        // Asks with showDailyData true, so daily events are included, unlike the default list.
        QCoro::Task<EventListPage> request = getActiveEventsWithPagination(page, std::nullopt, std::nullopt, true);
        const EventListPage answer = co_await std::move(request);
        qsizetype added = 0;
        for (const Event &event : answer.events) {
            // A list that moves while it is paged repeats an event: it is kept once.
            if (!seen.contains(event.id)) {
                seen.insert(event.id);
                events.append(event);
                ++added;
            }
        }
        // Stops when the server reports no next page or when a page added nothing new. A server
        // that repeats the same page with hasNext true ends one page later instead of after
        // kMaxPages. For example, page 3 holding only ids already seen on page 2 ends the loop.
        if (!answer.hasNext || added == 0)
            break;
    }
    co_return events;
}

EventListPage ApiService::readEventPage(const JsonValue &data)
{
    EventListPage result;
    if (const auto content = data.find("content")) {
        if (!content->isArray())
            wrongShape(QStringLiteral("content 不是数组"));
        // An absent hasNext reads as null, which is allowed and yields false below; any
        // non-boolean is a Format failure.
        const JsonValue hasNext = data.find("hasNext").value_or(JsonValue());
        if (!hasNext.isNull() && !hasNext.isBoolean())
            wrongShape(QStringLiteral("hasNext 不是布尔值"));
        const JsonValue total = data.find("totalElements").value_or(JsonValue());
        // An integer beyond 64 bits is none: the decoder made it a float.
        const bool totalIsInteger = total.type() == JsonValue::Type::Integer || total.type() == JsonValue::Type::Unsigned;
        if (!total.isNull() && !totalIsInteger)
            wrongShape(QStringLiteral("totalElements 不是整数"));
        // A paged answer is bounded by kMaxItemsPerPage; unreadable events are skipped inside
        // eventsOf.
        result.events = eventsOf(*content);
        result.hasNext = hasNext.isBoolean() && hasNext.boolean();
        // Beyond what 64 signed bits hold it saturates rather than wrapping negative.
        result.totalElements = total.type() == JsonValue::Type::Integer ? total.int64()
                               : totalIsInteger                         ? std::numeric_limits<qint64>::max()
                                                                        : 0;
    } else if (data.isArray()) {
        // A backend that ignores paging may send every event at once: any length is taken (the
        // answer's size limit bounds it).
        result.events = eventsOf(data, std::numeric_limits<qsizetype>::max());
        // Guessed from the count of events actually read, after skips: 10 events means true, 9
        // means false.
        result.hasNext = result.events.size() >= kPageSize;
        result.totalElements = result.events.size();
    }
    return result;
}

QCoro::Task<Event> ApiService::getEventById(qint64 id)
{
    std::function<QCoro::Task<Event>()> steps = [id]() -> QCoro::Task<Event> {
        const QUrl target = url(QStringLiteral("/api/event/get/") + numberText(id));
        // The sender is called directly with these headers, bypassing makeRequest, so a 401 gets
        // no refresh-and-retry. The headers are written to the console.
        const HeaderMap headers = co_await getHeaders();
        console(QStringLiteral("=== 事件详情请求 ==="));
        console(QStringLiteral("请求URL: ") + address(target));
        console(QStringLiteral("请求参数: id=") + numberText(id));
        console(QStringLiteral("请求头: ") + headerMapText(headers));
        RequestSender send = sender("GET", target);
        const HttpResponse response = co_await send(headers);
        console(QStringLiteral("响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("响应体: ") + bodyText(response));
        // Read against Clock::now(). An unreadable event is not skipped here but raised through
        // guarded.
        co_return Event::fromJson(handleResponse(response).root(), Clock::now());
    };
    return guarded<Event>({QStringLiteral("Error loading event: "), QStringLiteral("获取事件详情失败: ")}, std::move(steps));
}

EventChanges &EventChanges::instance()
{
    // A function-local static created on first use. Every create, update and delete emits on this
    // one object, so listeners connect once.
    static EventChanges changes;
    return changes;
}

QCoro::Task<Event> ApiService::createEventFull(Json body)
{
    std::function<QCoro::Task<Event>()> steps = [body]() -> QCoro::Task<Event> {
        const QUrl target = url(QStringLiteral("/api/event/create"));
        // Like getEventById, the request bypasses makeRequest: there is no refresh-and-retry on a
        // 401.
        const HeaderMap headers = co_await getHeaders();
        const QByteArray bytes = jsonBytes(body);
        console(QStringLiteral("=== API请求详情 ==="));
        console(QStringLiteral("URL: ") + address(target));
        console(QStringLiteral("Headers: ") + headerMapText(headers));
        console(QStringLiteral("Body: ") + consoleBody(QString::fromUtf8(bytes)));
        RequestSender send = sender("POST", target, bytes);
        const HttpResponse response = co_await send(headers);
        console(QStringLiteral("=== API响应详情 ==="));
        console(QStringLiteral("Status Code: %1").arg(response.statusCode));
        console(QStringLiteral("Response Body: ") + bodyText(response));
        Event created = Event::fromJson(handleResponse(response).root(), Clock::now());
        // Emitted only after the answer has decoded into an Event; a failure at any earlier step
        // skips it.
        Q_EMIT EventChanges::instance().changed();
        co_return created;
    };
    return guarded<Event>({QStringLiteral("Error creating event: "), QStringLiteral("创建事件失败: ")}, std::move(steps));
}

QCoro::Task<Event> ApiService::updateEvent(qint64 id, Json body)
{
    std::function<QCoro::Task<Event>()> steps = [id, body]() -> QCoro::Task<Event> {
        const QUrl target = url(QStringLiteral("/api/event/update/") + numberText(id));
        RequestSender send = sender("PUT", target, jsonBytes(body));
        // Unlike create and delete, update goes through makeRequest, so a 401 is refreshed and
        // retried once.
        const HttpResponse response = co_await makeRequest(std::move(send));
        Event updated = Event::fromJson(handleResponse(response).root(), Clock::now());
        Q_EMIT EventChanges::instance().changed();
        co_return updated;
    };
    return guarded<Event>({QStringLiteral("Error updating event: "), QStringLiteral("更新事件失败: ")}, std::move(steps));
}

QCoro::Task<void> ApiService::deleteEvent(qint64 id)
{
    std::function<QCoro::Task<void>()> steps = [id]() -> QCoro::Task<void> {
        const QUrl target = url(QStringLiteral("/api/event/delete/") + numberText(id));
        // Bypasses makeRequest: a 401 is not retried and fails in handleResponse.
        const HeaderMap headers = co_await getHeaders();
        RequestSender send = sender("DELETE", target);
        const HttpResponse response = co_await send(headers);
        // A deletion answered without a body has still deleted the event.
        if ((response.statusCode != 200 && response.statusCode != 204) || !response.body.trimmed().isEmpty())
            handleResponse(response);
        // Reached only when nothing was raised, so listeners hear only of deletions the server
        // accepted.
        Q_EMIT EventChanges::instance().changed();
    };
    return guarded<void>({QStringLiteral("Error deleting event: "), QStringLiteral("删除事件失败: ")}, std::move(steps));
}

QCoro::Task<QList<int>> ApiService::getCalendarDays(int year, int month, bool showDailyData)
{
    // Any failure becomes an empty month; fetchCalendarDays has already written it to the console.
    try {
        QCoro::Task<QList<int>> days = fetchCalendarDays(year, month, showDailyData);
        co_return co_await std::move(days);
    } catch (const std::exception &) {
        co_return QList<int>(); // already on the console
    }
}

QCoro::Task<QList<Event>> ApiService::getCalendarEvents(int year, int month, int day, bool showDailyData)
{
    try {
        QCoro::Task<QList<Event>> events = fetchCalendarEvents(year, month, day, showDailyData);
        co_return co_await std::move(events);
    } catch (const std::exception &) {
        co_return QList<Event>(); // already on the console
    }
}

// Not built on guarded: it logs under its own line and rethrows without a prefix.
QCoro::Task<QList<int>> ApiService::fetchCalendarDays(int year, int month, bool showDailyData)
{
    try {
        const QUrl target = url(QStringLiteral("/api/event/calendar/days"),
                                {{QStringLiteral("year"), numberText(year)},
                                 {QStringLiteral("month"), numberText(month)},
                                 {QStringLiteral("showDailyData"), boolText(showDailyData)}});
        console(QStringLiteral("========== 日历模块 - 获取月份有事件日期 =========="));
        console(QStringLiteral("接口地址: GET ") + address(target));
        console(QStringLiteral("请求参数: year=%1, month=%2, showDailyData=%3")
                    .arg(numberText(year), numberText(month), boolText(showDailyData)));
        RequestSender send = sender("GET", target);
        const HttpResponse response = co_await makeRequest(std::move(send));
        console(QStringLiteral("响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("返回数据: ") + bodyText(response));
        const JsonDocument doc = handleResponse(response);
        const JsonValue data = doc.root();
        QList<int> days;
        if (const auto list = data.find("days")) {
            auto member = [&data](const char *key) {
                const auto value = data.find(key);
                return value ? jsonText(*value) : QStringLiteral("null");
            };
            console(QStringLiteral("解析结果: days=%1, month=%2, year=%3").arg(jsonText(*list), member("month"), member("year")));
            console(kCalendarRule48);
            if (!list->isNull() && !list->isArray())
                wrongShape(QStringLiteral("days 不是数组"));
            for (const JsonValue day : list->elements()) {
                // Each day must be a signed Integer within int range. An unsigned value or a float
                // such as 3.0 fails the whole month.
                if (day.type() != JsonValue::Type::Integer || day.int64() < std::numeric_limits<int>::min()
                    || day.int64() > std::numeric_limits<int>::max())
                    wrongShape(QStringLiteral("days 的元素不是整数"));
                days.append(int(day.int64()));
            }
        } else {
            console(kCalendarRule48);
        }
        co_return days;
    } catch (const std::exception &e) {
        const Failure f = asFailure(e);
        console(QStringLiteral("Error getting calendar days: ") + f.printable());
        // Raises the converted Failure, so a non-Failure exception reaches callers as a Failure.
        throw f;
    }
}

QCoro::Task<QList<Event>> ApiService::fetchCalendarEvents(int year, int month, int day, bool showDailyData)
{
    try {
        const QUrl target = url(QStringLiteral("/api/event/calendar/events"),
                                {{QStringLiteral("year"), numberText(year)},
                                 {QStringLiteral("month"), numberText(month)},
                                 {QStringLiteral("day"), numberText(day)},
                                 {QStringLiteral("showDailyData"), boolText(showDailyData)}});
        console(QStringLiteral("========== 日历模块 - 获取日期事件 =========="));
        console(QStringLiteral("接口地址: GET ") + address(target));
        console(QStringLiteral("请求参数: year=%1, month=%2, day=%3, showDailyData=%4")
                    .arg(numberText(year), numberText(month), numberText(day), boolText(showDailyData)));
        RequestSender send = sender("GET", target);
        const HttpResponse response = co_await makeRequest(std::move(send));
        console(QStringLiteral("响应状态码: %1").arg(response.statusCode));
        console(QStringLiteral("返回数据: ") + bodyText(response));
        const JsonDocument doc = handleResponse(response);
        const JsonValue data = doc.root();
        // A non-array answer, such as an object, reads as a day with no events rather than as a
        // failure.
        if (!data.isArray()) {
            console(kCalendarRule42);
            co_return QList<Event>();
        }
        console(QStringLiteral("解析结果: 共 %1 个事件").arg(data.size()));
        console(kCalendarRule42);
        // Up to kMaxEventsPerDay events; unreadable ones are skipped with a console line.
        co_return eventsOf(data, kMaxEventsPerDay);
    } catch (const std::exception &e) {
        const Failure f = asFailure(e);
        console(QStringLiteral("Error getting calendar events: ") + f.printable());
        throw f;
    }
}

QCoro::Task<QList<ReminderRecord>> ApiService::getEventReminderRecords(qint64 eventId)
{
    std::function<QCoro::Task<QList<ReminderRecord>>()> steps = [eventId]() -> QCoro::Task<QList<ReminderRecord>> {
        const QUrl target = url(QStringLiteral("/api/event/") + numberText(eventId) + QStringLiteral("/reminder-records"));
        RequestSender send = sender("GET", target);
        const HttpResponse response = co_await makeRequest(std::move(send));
        const JsonDocument doc = handleResponse(response);
        const JsonValue data = doc.root();
        QList<ReminderRecord> records;
        // A non-array answer gives an empty list. ReminderRecord::fromJson is not guarded per
        // element, so one unreadable record fails the whole call.
        if (data.isArray()) {
            records.reserve(data.size());
            for (const JsonValue element : data.elements())
                records.append(ReminderRecord::fromJson(element));
        }
        co_return records;
    };
    // The console line carries the event id; the raised failure's prefix does not.
    return guarded<QList<ReminderRecord>>({QStringLiteral("Error loading event reminder records(eventId=%1): ").arg(eventId),
                                           QStringLiteral("获取提醒记录失败: ")},
                                          std::move(steps));
}
