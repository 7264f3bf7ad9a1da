/*
 * Loads one article through a LoadState and exposes it to the page. reload() captures the id,
 * fetches the article info and keeps only its "content". mode() and content() read the LoadState's
 * status and value, and each LoadState change is forwarded as changed.
 */
#include "article_detail_state.h"

#include "api_service.h"
#include "json_document.h"

ArticleDetailState::ArticleDetailState(QObject *parent)
    : QObject(parent)
    , m_article(new LoadState(this))
{
    connect(m_article, &LoadState::changed, this, &ArticleDetailState::changed);
}

void ArticleDetailState::setArticleId(qint64 id)
{
    if (id == m_articleId)
        return;
    m_articleId = id;
    // The id and the title share articleChanged; setting the id starts no load, reload() does.
    Q_EMIT articleChanged();
}

void ArticleDetailState::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT articleChanged();
}

QString ArticleDetailState::mode() const
{
    switch (m_article->status()) {
    case LoadState::Idle:
    case LoadState::Loading:
        return QStringLiteral("loading");
    case LoadState::Failed:
        return QStringLiteral("error");
    case LoadState::Done:
        break;
    }
    // An article without "content" (or with a null one) has nothing to show.
    const QVariantMap info = m_article->value().toMap();
    const QVariant content = info.value(QStringLiteral("content"));
    return content.isValid() && !content.isNull() ? QStringLiteral("content") : QStringLiteral("empty");
}

QString ArticleDetailState::content() const
{
    const QVariant content = m_article->value().toMap().value(QStringLiteral("content"));
    // A null content reads as an empty string.
    return content.isNull() ? QString() : content.toString();
}

void ArticleDetailState::reload()
{
    // Copied, so the coroutine uses the id set when reload() was called, even if it changes later.
    const qint64 id = m_articleId;
    m_article->load([id]() -> QCoro::Task<QVariant> {
        const JsonDocument info = co_await ApiService::getArticleInfo(id);
        QVariantMap article;
        if (const auto content = shownMember(info.root(), "content"))
            article.insert(QStringLiteral("content"), *content);
        co_return article;
    });
}
