#pragma once
// The state of the three article lists (tutorials, news, about texts): one category each, pages
// of 10 from the content site, a further page when the user scrolls near the end.
#include "mirelune_export.h"
#include "json_document.h"
#include "paged_list_model.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One article summary of a list page.
class MIRELUNE_EXPORT ArticleSummary
{
    Q_GADGET
    Q_PROPERTY(qint64 articleId MEMBER articleId)
    // Only a summary with an integer "id" opens an article.
    Q_PROPERTY(bool openable MEMBER openable)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString desc MEMBER desc)
    // What a screen reader says for the card.
    Q_PROPERTY(QString accessibleName MEMBER accessibleName)

public:
    qint64 articleId = 0;
    bool openable = false;
    QString title;
    QString desc;
    QString accessibleName;
};

class MIRELUNE_EXPORT ArticleListState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // 1 about texts, 2 tutorials, 3 news; set once by the view.
    Q_PROPERTY(int category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(PagedListModel *articles READ articles CONSTANT)
    // "loading", "error", "empty" or "" (the list).
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    // The failure's full printable form, unchanged.
    Q_PROPERTY(QString errorText READ errorText NOTIFY modeChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY modeChanged)
    // Per category: the top bar (empty title: none), texts, icons and the card's tile.
    Q_PROPERTY(QString title READ title NOTIFY categoryChanged)
    // What a screen reader calls the screen.
    Q_PROPERTY(QString screenName READ screenName NOTIFY categoryChanged)
    Q_PROPERTY(QColor backTileColor READ backTileColor NOTIFY categoryChanged)
    Q_PROPERTY(QColor backTileGround READ backTileGround NOTIFY categoryChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY categoryChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY categoryChanged)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY categoryChanged)
    Q_PROPERTY(QString tileIcon READ tileIcon NOTIFY categoryChanged)
    Q_PROPERTY(QColor tileIconColor READ tileIconColor NOTIFY categoryChanged)
    Q_PROPERTY(QColor tileColor READ tileColor NOTIFY categoryChanged)
    // The tile is a gradient from tileColor to this (the same colour: a plain tile).
    Q_PROPERTY(QColor tileGradientEnd READ tileGradientEnd NOTIFY categoryChanged)

public:
    static constexpr int kAbout = 1;
    static constexpr int kTutorials = 2;
    static constexpr int kNews = 3;
    // A further page is asked for this close to the end of the list.
    static constexpr qreal kLoadMoreDistance = 100;

    explicit ArticleListState(QObject *parent = nullptr);

    int category() const { return m_category; }
    void setCategory(int category);
    PagedListModel *articles() const { return m_articles; }
    QString mode() const;
    QString errorText() const { return m_articles->error(); }
    bool loadingMore() const { return m_articles->loadingMore(); }
    QString title() const;
    QString screenName() const { return m_category == kTutorials ? QStringLiteral("教程列表") : title(); }
    QColor backTileColor() const;
    QColor backTileGround() const;
    QString loadingText() const;
    QString emptyText() const;
    QString emptyIcon() const;
    QString tileIcon() const;
    QColor tileIconColor() const;
    QColor tileColor() const;
    QColor tileGradientEnd() const;
    // The screen an article of this list opens in.
    QString detailScreen() const;

    // The first page (start and "重新加载").
    Q_INVOKABLE void reload();
    // Every scroll movement: near the end, the next page.
    Q_INVOKABLE void onScroll(qreal contentY, qreal contentHeight, qreal viewHeight);
    // Opens the article of a row; false when the row identifies none.
    Q_INVOKABLE bool open(int row);
    // Reads one list page of the content site (a failure for a wrong shape).
    static QVariantList summaries(const JsonValue &page);

Q_SIGNALS:
    void categoryChanged();
    void modeChanged();

private:
    QCoro::Task<PagedListModel::Page> fetch(int page);

    PagedListModel *m_articles;
    int m_category = kTutorials;
    int m_total = 1;
};
