/*
 * Backs the article list for one category. A PagedListModel starting at page 1 calls fetch() for
 * each page. fetch() requests the category's page, turns its "list" into ArticleSummary items and
 * sets hasMore from "total", carrying that total in m_total to later pages. mode() derives the
 * loading, error or empty view from the model, the other getters map the category to texts, icons
 * and colours, and open() pushes the detail screen for a row.
 */
#include "article_list_state.h"

#include "api_service.h"
#include "failure.h"
#include "navigator.h"
#include "services.h"

#include <QPointer>

namespace {

// Each shape error becomes a Format failure with this prefix, thrown from inside fetch.
[[noreturn]] void wrongShape(const QString &what)
{
    throw Failure(QStringLiteral("服务器返回的数据格式错误: ") + what, Failure::Kind::Format);
}

} // namespace

ArticleListState::ArticleListState(QObject *parent)
    : QObject(parent)
    , m_articles(new PagedListModel(ArticleSummary::staticMetaObject, this))
{
    m_articles->setFirstPage(1);
    // The fetcher captures this; fetch guards its own use of members after the await with a
    // QPointer.
    m_articles->setFetcher([this](int page) { return fetch(page); });
    // The mode depends on both the model's state and its count, so both signals refresh it.
    connect(m_articles, &PagedListModel::stateChanged, this, &ArticleListState::modeChanged);
    connect(m_articles, &PagedListModel::countChanged, this, &ArticleListState::modeChanged);
}

void ArticleListState::setCategory(int category)
{
    if (category == m_category)
        return;
    m_category = category;
    Q_EMIT categoryChanged();
}

QString ArticleListState::mode() const
{
    // Before the first result, with nothing loaded and no error, the list reads as loading, not
    // empty.
    if (m_articles->loading() || (!m_articles->loaded() && m_articles->error().isEmpty()))
        return QStringLiteral("loading");
    if (!m_articles->error().isEmpty())
        return QStringLiteral("error");
    if (m_articles->count() == 0)
        return QStringLiteral("empty");
    // An empty string means the list itself is shown.
    return {};
}

QString ArticleListState::title() const
{
    switch (m_category) {
    case kNews: return QStringLiteral("消息中心");
    case kAbout: return QStringLiteral("关于我们");
    // Tutorials and unknown categories have no title.
    default: return {};
    }
}

QColor ArticleListState::backTileColor() const
{
    return m_category == kAbout ? QColor(0x9C, 0x27, 0xB0) : QColor(0x3F, 0x51, 0xB5);
}

QColor ArticleListState::backTileGround() const
{
    QColor c = backTileColor();
    // The same colour at 10% opacity, as the tile's background tint.
    c.setAlphaF(0.1f);
    return c;
}

QString ArticleListState::loadingText() const
{
    switch (m_category) {
    case kNews: return QStringLiteral("正在加载新闻...");
    case kAbout: return QStringLiteral("正在加载...");
    default: return QStringLiteral("正在加载教程...");
    }
}

QString ArticleListState::emptyText() const
{
    switch (m_category) {
    case kNews: return QStringLiteral("暂无新闻");
    case kAbout: return QStringLiteral("暂无内容");
    default: return QStringLiteral("暂无教程");
    }
}

QString ArticleListState::emptyIcon() const
{
    return m_category == kAbout ? QStringLiteral("info_outline") : QStringLiteral("article");
}

QString ArticleListState::tileIcon() const
{
    switch (m_category) {
    case kNews: return QStringLiteral("newspaper");
    case kAbout: return QStringLiteral("menu_book");
    default: return QStringLiteral("school");
    }
}

QColor ArticleListState::tileIconColor() const
{
    switch (m_category) {
    case kNews: return QColor(0xFF, 0x6A, 0x6B);
    case kAbout: return QColor(Qt::white);
    default: return QColor(0x25, 0x75, 0xFC);
    }
}

QColor ArticleListState::tileColor() const
{
    switch (m_category) {
    case kNews: return QColor(0xFF, 0xEB, 0xEB);
    case kAbout: return QColor(0x9C, 0x27, 0xB0);
    default: return QColor(0xE6, 0xEF, 0xFF);
    }
}

QColor ArticleListState::tileGradientEnd() const
{
    // Only the about tile has a gradient; the others end on their flat tile colour.
    return m_category == kAbout ? QColor(0xCE, 0x93, 0xD8) : tileColor();
}

QString ArticleListState::detailScreen() const
{
    // Every category but tutorials, about included, opens the news detail screen.
    return m_category == kTutorials ? QStringLiteral("TutorialDetailScreen") : QStringLiteral("NewsDetailScreen");
}

void ArticleListState::reload()
{
    // Reset before reloading, so a page count from the previous run cannot carry into the new
    // first pages.
    m_total = 1;
    m_articles->reload();
}

void ArticleListState::onScroll(qreal contentY, qreal contentHeight, qreal viewHeight)
{
    // Clamped at 0, so content shorter than the view always counts as scrolled to the end.
    // Example: with a content height of 2000 and a view of 800, more loads once contentY reaches
    // 1200 minus kLoadMoreDistance.
    const qreal maxExtent = std::max<qreal>(0, contentHeight - viewHeight);
    if (contentY >= maxExtent - kLoadMoreDistance)
        m_articles->loadMore();
}

bool ArticleListState::open(int row)
{
    const ArticleSummary summary = m_articles->itemAt<ArticleSummary>(row);
    // Rows without an integer id return false and push nothing.
    if (!summary.openable)
        return false;
    if (Navigator *navigator = Services::navigator())
        navigator->pushScreen(detailScreen(), {{QStringLiteral("articleId"), summary.articleId},
                                               {QStringLiteral("articleTitle"), summary.title}});
    return true;
}

QVariantList ArticleListState::summaries(const JsonValue &page)
{
    QVariantList items;
    const auto list = page.find("list");
    // A missing or null list is an empty page, not an error.
    if (!list || list->isNull())
        return items;
    if (!list->isArray())
        wrongShape(QStringLiteral("list 不是数组"));
    items.reserve(list->size());
    for (const JsonValue element : list->elements()) {
        if (!element.isObject())
            wrongShape(QStringLiteral("文章摘要不是对象"));
        ArticleSummary s;
        const auto id = element.find("id");
        // Only an integer id makes a row openable; otherwise articleId keeps its default.
        s.openable = id && id->isInteger();
        if (s.openable)
            s.articleId = id->saturatedInt64();
        s.title = shownMember(element, "title").value_or(QString());
        s.desc = shownMember(element, "desc").value_or(QString());
        // Rows that cannot be opened say so in their accessible name.
        s.accessibleName = s.openable ? s.title : s.title + QStringLiteral("（无法打开）");
        items.append(QVariant::fromValue(s));
    }
    return items;
}

QCoro::Task<PagedListModel::Page> ArticleListState::fetch(int page)
{
    QPointer<ArticleListState> self(this);
    // Read before the await, so the request uses the category current when the page was asked for.
    const int category = m_category;
    const JsonDocument answer = co_await ApiService::getArticleList(category, page);
    const JsonValue data = answer.root();
    PagedListModel::Page result;
    result.items = summaries(data);
    // Page 1 starts from a total of 1; later pages start from the last known total, or 1 if the
    // state is gone. Example: page 2 without "total" and m_total 5 gives hasMore true.
    int total = page == 1 ? 1 : (self ? self->m_total : 1);
    const auto found = data.find("total");
    if (found && !found->isNull()) {
        if (!found->isInteger())
            wrongShape(QStringLiteral("total 不是整数"));
        // Clamped to the int range, so a negative total becomes 0 and ends paging.
        total = int(std::clamp<qint64>(found->saturatedInt64(), 0, INT_MAX));
    }
    if (self)
        self->m_total = total;
    // Example: total 3 means pages 1 and 2 report more and page 3 does not.
    result.hasMore = page < total;
    co_return result;
}
