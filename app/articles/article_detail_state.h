#pragma once
// The state of an article page (tutorial, news or about text): one load of the article's HTML.
#include "load_state.h"
#include "mirelune_export.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT ArticleDetailState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 articleId READ articleId WRITE setArticleId NOTIFY articleChanged)
    // The summary's title, shown in the bar.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY articleChanged)
    Q_PROPERTY(LoadState *article READ article CONSTANT)
    // "loading", "error", "empty" or "content".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    // The failure's full printable form, unchanged.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The article's "content", unchanged (empty when absent).
    Q_PROPERTY(QString content READ content NOTIFY changed)

public:
    explicit ArticleDetailState(QObject *parent = nullptr);

    qint64 articleId() const { return m_articleId; }
    void setArticleId(qint64 id);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    LoadState *article() const { return m_article; }
    QString mode() const;
    QString errorText() const { return m_article->error(); }
    QString content() const;

    // Start and "重新加载".
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void articleChanged();
    void changed();

private:
    LoadState *m_article;
    qint64 m_articleId = 0;
    QString m_title;
};
