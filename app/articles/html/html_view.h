#pragma once
// An article's HTML as a Qt Quick item: parsed and laid out at the item's width on a worker
// thread, painted with QPainter in strips (only those near the visible part exist), text
// selectable with the mouse and copyable.
#include "html_document.h"
#include "mirelune_export.h"

#include <QFutureWatcher>
#include <QHash>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class HtmlView;

// One strip of the document; the view creates and drops strips as the visible part moves.
class HtmlStrip : public QQuickPaintedItem
{
    Q_OBJECT
public:
    HtmlStrip(HtmlView *view, int top, int height);
    void paint(QPainter *painter) override;
    int top() const { return m_top; }

private:
    HtmlView *m_view;
    int m_top;
};

class MIRELUNE_EXPORT HtmlView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)
    // The part of the item that is on screen, in item coordinates (set by the scrolling parent).
    Q_PROPERTY(qreal visibleTop READ visibleTop WRITE setVisibleTop NOTIFY visibleAreaChanged)
    Q_PROPERTY(qreal visibleHeight READ visibleHeight WRITE setVisibleHeight NOTIFY visibleAreaChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY layoutChanged)
    Q_PROPERTY(int documentHeight READ documentHeight NOTIFY layoutChanged)
    // A parse and layout is running; what is shown is the previous one (or nothing).
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static constexpr int kStripHeight = 512;

    explicit HtmlView(QQuickItem *parent = nullptr);
    ~HtmlView() override;

    QString html() const { return m_html; }
    void setHtml(const QString &html);
    qreal visibleTop() const { return m_visibleTop; }
    void setVisibleTop(qreal top);
    qreal visibleHeight() const { return m_visibleHeight; }
    void setVisibleHeight(qreal height);
    QString selectedText() const;
    QString plainText() const;
    int documentHeight() const { return m_document->height(); }
    bool busy() const { return m_cancel != nullptr; }

    const HtmlDocument &document() const { return *m_document; }
    HtmlDocument::Caret selectionStart() const { return m_anchor; }
    HtmlDocument::Caret selectionEnd() const { return m_cursor; }
    // Strips that exist now (tests and the benchmark look at them).
    QList<HtmlStrip *> strips() const { return m_strips.values(); }

    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    // Copies the selection to the clipboard; false when nothing is selected.
    Q_INVOKABLE bool copy();

Q_SIGNALS:
    void htmlChanged();
    void visibleAreaChanged();
    void selectionChanged();
    void layoutChanged();
    void busyChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();
    void startLayout(int width);
    void cancelLayout();
    void layoutDone();
    void updateStrips();
    void repaintStrips();
    void setSelection(HtmlDocument::Caret anchor, HtmlDocument::Caret cursor);

    std::shared_ptr<const HtmlDocument> m_document;
    QString m_html;
    int m_laidOutWidth = -1;
    int m_pendingWidth = -1;
    std::shared_ptr<std::atomic<bool>> m_cancel; // of the running layout, null when none runs
    QFutureWatcher<std::shared_ptr<const HtmlDocument>> m_layout;
    qreal m_visibleTop = 0;
    qreal m_visibleHeight = -1; // unknown: the whole item
    QHash<int, HtmlStrip *> m_strips;
    HtmlDocument::Caret m_anchor;
    HtmlDocument::Caret m_cursor;
};
