/*
 * Shows the SMS or voice notification log through a PagedListModel whose fetcher asks the API for
 * one page of the current type. Each answer's total count is parked in a shared hash keyed by page
 * number. It is taken out and published when the model accepts that page, and dropped when the
 * page fails. onScroll asks for further pages near the list's end, and refresh reloads from the
 * first page.
 */
#include "usage_records_screen.h"

#include "api_service.h"
#include "failure.h"
#include "messages.h"
#include "paged_list_model.h"
#include "services.h"

namespace {

// The type is read when each fetch starts, so a type change applies to pages fetched after it.
QCoro::Task<PagedListModel::Page> fetchRecords(UsageType type, int page,
                                               std::shared_ptr<QHash<int, qint64>> totals)
{
    QCoro::Task<UsageResponse> request =
        type == UsageType::sms ? ApiService::getSmsRecords(page) : ApiService::getVoiceRecords(page);
    const UsageResponse response = co_await std::move(request);
    totals->insert(page, response.totalElements);
    co_return PagedListModel::Page{response.contentValue(), response.hasNext};
}

} // namespace

UsageRecordsScreenState::UsageRecordsScreenState(QObject *parent)
    : QObject(parent)
    , m_records(new PagedListModel(UsageRecord::staticMetaObject, this))
{
    // m_type is read on every call, not captured, so a setType before the first load decides what
    // is fetched.
    m_records->setFetcher([this, totals = m_totals](int page) { return fetchRecords(m_type, page, totals); });
    connect(m_records, &PagedListModel::pageLoaded, this, [this](int page, int) {
        // take removes the entry, so the hash holds only pages still in flight. Totals of 37 for
        // page 0 and 37 for page 1 give one totalChanged.
        const qint64 total = m_totals->take(page);
        if (total != m_total) {
            m_total = total;
            Q_EMIT totalChanged();
        }
    });
    connect(m_records, &PagedListModel::pageFailed, this, [this](int page, const QString &printable) {
        m_totals->remove(page);
        // A first-page failure shows through errorText instead; later pages get a 4-second
        // message.
        if (page != 0)
            Services::messages().show(QStringLiteral("加载更多失败: ") + withoutExceptionPrefix(printable),
                                      Messages::kError, 4000);
    });
    connect(m_records, &PagedListModel::stateChanged, this, &UsageRecordsScreenState::errorTextChanged);
}

QString UsageRecordsScreenState::typeName() const
{
    return m_type == UsageType::sms ? QStringLiteral("sms") : QStringLiteral("voice");
}

void UsageRecordsScreenState::setType(const QString &name)
{
    const UsageType type = name == QStringLiteral("voice") ? UsageType::voice : UsageType::sms;
    if (type == m_type)
        return;
    m_type = type;
    Q_EMIT typeChanged();
}

QString UsageRecordsScreenState::title() const
{
    return m_type == UsageType::sms ? QStringLiteral("短信记录") : QStringLiteral("电话记录");
}

QString UsageRecordsScreenState::emptyTitle() const
{
    return m_type == UsageType::sms ? QStringLiteral("暂无短信记录") : QStringLiteral("暂无电话记录");
}

QString UsageRecordsScreenState::modeIcon() const
{
    return m_type == UsageType::sms ? QStringLiteral("sms") : QStringLiteral("phone");
}

QString UsageRecordsScreenState::totalText() const
{
    return QStringLiteral("共 %1 条记录").arg(m_total);
}

QString UsageRecordsScreenState::errorText() const
{
    return withoutExceptionPrefix(m_records->error());
}

void UsageRecordsScreenState::refresh()
{
    m_records->reload();
}

void UsageRecordsScreenState::onScroll(qreal offset, qreal maxOffset)
{
    // These guards keep each scroll event from asking again while a page loads or after the last
    // page.
    if (m_records->loadingMore() || !m_records->hasMore())
        return;
    // With kLoadMoreDistance 200: offset 850 and maxOffset 1000 loads (850 >= 800), while offset
    // 700 does not.
    if (offset >= maxOffset - kLoadMoreDistance)
        m_records->loadMore();
}
