/*
 * Shows laid-out HTML as a stack of painted strips and lets the user select and copy its text.
 * HtmlView lays the document out once per integer width and sets its implicit height from it. It
 * keeps HtmlStrip children only for the visible band plus one strip on either side, and each strip
 * paints its slice of the shared document with the current selection. Mouse and key handlers move
 * the anchor and cursor carets, and each selection change repaints all live strips.
 */
#include "html_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

HtmlStrip::HtmlStrip(HtmlView *view, int top, int height)
    : QQuickPaintedItem(view)
    , m_view(view)
    , m_top(top)
{
    setY(top);
    setWidth(view->width());
    setHeight(height);
    setAntialiasing(true);
}

void HtmlStrip::paint(QPainter *painter)
{
    // Shifts document coordinates so that document row m_top lands at this strip's y of 0; the
    // paint rectangle stays in document coordinates.
    painter->translate(0, -m_top);
    m_view->document().paint(painter, QRect(0, m_top, int(width()), int(height())), m_view->selectionStart(),
                             m_view->selectionEnd());
}

HtmlView::HtmlView(QQuickItem *parent)
    : QQuickItem(parent)
{
    // The view draws nothing itself; only its child strips carry content.
    setFlag(ItemHasContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(false);
}

void HtmlView::setHtml(const QString &html)
{
    // Unchanged HTML is skipped only once it has been laid out. Setting m_laidOutWidth to -1 below
    // makes relayout lay the new document out even at the same width.
    if (html == m_html && m_laidOutWidth >= 0)
        return;
    m_html = html;
    m_document.setHtml(html);
    m_laidOutWidth = -1;
    m_anchor = m_cursor = {};
    relayout();
    Q_EMIT htmlChanged();
    Q_EMIT selectionChanged();
}

void HtmlView::setVisibleTop(qreal top)
{
    if (qFuzzyCompare(top, m_visibleTop))
        return;
    m_visibleTop = top;
    updateStrips();
    Q_EMIT visibleAreaChanged();
}

void HtmlView::setVisibleHeight(qreal height)
{
    if (qFuzzyCompare(height, m_visibleHeight))
        return;
    m_visibleHeight = height;
    updateStrips();
    Q_EMIT visibleAreaChanged();
}

void HtmlView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a change in integer width needs a new layout; height changes keep the current one.
    if (int(newGeometry.width()) != m_laidOutWidth)
        relayout();
}

void HtmlView::relayout()
{
    const int w = int(width());
    if (w <= 0)
        return;
    if (w != m_laidOutWidth) {
        m_document.layout(w);
        m_laidOutWidth = w;
        // Strips from the old layout have stale heights and content, so all of them go and
        // updateStrips builds new ones.
        qDeleteAll(m_strips);
        m_strips.clear();
        setImplicitHeight(m_document.height());
        Q_EMIT layoutChanged();
    }
    updateStrips();
}

void HtmlView::updateStrips()
{
    if (m_laidOutWidth < 0)
        return;
    const int total = m_document.height();
    // The visible part and one strip on either side, so a scroll finds the next strip painted.
    const qreal top = m_visibleHeight < 0 ? 0 : m_visibleTop;
    const qreal bottom = m_visibleHeight < 0 ? total : m_visibleTop + m_visibleHeight;
    // Example with a strip height of 500, top 1200, bottom 1800 and total 5000: first = 2 - 1 = 1
    // and last = min(9, 3 + 1) = 4, so strips 1 to 4 exist.
    const int first = std::max(0, int(top) / kStripHeight - 1);
    const int last = std::min((total - 1) / kStripHeight, int(std::max(top, bottom)) / kStripHeight + 1);
    for (auto it = m_strips.begin(); it != m_strips.end();) {
        if (it.key() < first || it.key() > last) {
            delete it.value();
            it = m_strips.erase(it);
        } else {
            ++it;
        }
    }
    // An empty document gets no strips, and the last strip is cut to the document's remaining
    // height.
    for (int i = first; i <= last && total > 0; ++i) {
        if (m_strips.contains(i))
            continue;
        const int y = i * kStripHeight;
        m_strips.insert(i, new HtmlStrip(this, y, std::min(kStripHeight, total - y)));
    }
}

void HtmlView::repaintStrips()
{
    for (HtmlStrip *strip : std::as_const(m_strips))
        strip->update();
}

void HtmlView::setSelection(HtmlDocument::Caret anchor, HtmlDocument::Caret cursor)
{
    if (anchor == m_anchor && cursor == m_cursor)
        return;
    m_anchor = anchor;
    m_cursor = cursor;
    repaintStrips();
    Q_EMIT selectionChanged();
}

QString HtmlView::selectedText() const
{
    return m_document.text(m_anchor, m_cursor);
}

QString HtmlView::plainText() const
{
    return m_document.plainText();
}

void HtmlView::selectAll()
{
    setSelection(m_document.start(), m_document.end());
}

void HtmlView::clearSelection()
{
    setSelection({}, {});
}

bool HtmlView::copy()
{
    const QString text = selectedText();
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void HtmlView::mousePressEvent(QMouseEvent *event)
{
    // A drag selects text; the scrolling parent must not take the press over.
    setKeepMouseGrab(true);
    // Focus lets keyPressEvent receive the copy and select-all keys; tabbing never gives this item
    // focus.
    forceActiveFocus(Qt::MouseFocusReason);
    const HtmlDocument::Caret at = m_document.caretAt(event->position());
    // Shift-click extends the selection from the existing anchor; a plain press collapses the
    // selection to the caret.
    if (event->modifiers() & Qt::ShiftModifier && m_anchor.valid())
        setSelection(m_anchor, at);
    else
        setSelection(at, at);
    event->accept();
}

void HtmlView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_anchor.valid())
        setSelection(m_anchor, m_document.caretAt(event->position()));
    event->accept();
}

void HtmlView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releases the grab so the scrolling parent can take later gestures.
    setKeepMouseGrab(false);
    event->accept();
}

void HtmlView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const auto [from, to] = m_document.wordAt(m_document.caretAt(event->position()));
    setSelection(from, to);
    event->accept();
}

void HtmlView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
    } else {
        event->ignore();
    }
}
