/*
 * Shows HTML by laying it out at the item's width on one shared worker thread and painting the
 * finished document through child strip items. Changes to the text or width go through relayout,
 * which starts a job only for a width that is neither shown nor already pending. startLayout gives
 * each job its own cancel flag, and cancelLayout sets that flag and drops it. layoutDone, reached
 * through the future watcher, uses the missing flag to tell a cancelled job from the current one.
 * Selection is an anchor/cursor caret pair that every strip paints from the shared document.
 */
#include "html_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

namespace {

// One worker for every article view: a newer layout cancels the one before, which stops at its
// next check, so there is never more than one article's work (and memory) in flight.
QThreadPool *layoutPool()
{
    // Built once, on first use, by a static initializer. With a single thread, jobs run in the
    // order they are started, so a job that was cancelled before it began only checks its flag and
    // finishes.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // never destroyed: a cancelled job may still be ending at exit
        p->setMaxThreadCount(1);
        // 16u << 20 is 16 × 1,048,576 bytes, a 16 MiB stack for the worker thread.
        p->setStackSize(16u << 20); // litehtml recurses once per level of the (bounded) tree
        return p;
    }();
    return pool;
}

} // namespace

HtmlStrip::HtmlStrip(HtmlView *view, int top, int height)
    : QQuickPaintedItem(view)
    , m_view(view)
    , m_top(top)
{
    // Each strip is a child placed at its document offset and spans the full view width.
    setY(top);
    setWidth(view->width());
    setHeight(height);
    setAntialiasing(true);
}

void HtmlStrip::paint(QPainter *painter)
{
    // Shifting up by m_top turns document coordinates into strip coordinates. For example, in the
    // strip at 1024, document y 1100 lands at local y 76, and only that strip's band is painted.
    painter->translate(0, -m_top);
    m_view->document().paint(painter, QRect(0, m_top, int(width()), int(height())), m_view->selectionStart(),
                             m_view->selectionEnd());
}

HtmlView::HtmlView(QQuickItem *parent)
    : QQuickItem(parent)
    , m_document(std::make_shared<HtmlDocument>())
{
    // The view draws nothing itself; all content comes from its HtmlStrip children.
    setFlag(ItemHasContents, false);
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(false);
    // finished is delivered on this object's thread, so layoutDone can touch the view's state
    // directly.
    connect(&m_layout, &QFutureWatcherBase::finished, this, &HtmlView::layoutDone);
}

HtmlView::~HtmlView()
{
    // Sets the running job's flag so the worker stops early. The job holds its own references to
    // the flag and the promise, so it can end after the view is gone.
    cancelLayout();
}

void HtmlView::setHtml(const QString &html)
{
    // The same text again keeps the current layout and selection.
    if (html == m_html)
        return;
    m_html = html;
    // Another article: the previous one is not shown while this one is laid out.
    m_document = std::make_shared<HtmlDocument>();
    // -1 means nothing is laid out: updateStrips makes no strips, and relayout treats any width as
    // new.
    m_laidOutWidth = -1;
    m_anchor = m_cursor = {};
    qDeleteAll(m_strips);
    m_strips.clear();
    // Needed even when relayout starts nothing, for example at width 0: the old text's job must
    // not be accepted later.
    cancelLayout();
    setImplicitHeight(0);
    relayout();
    Q_EMIT htmlChanged();
    Q_EMIT selectionChanged();
    Q_EMIT layoutChanged();
}

void HtmlView::setVisibleTop(qreal top)
{
    // An equal window changes no strips and emits nothing.
    if (qFuzzyCompare(top, m_visibleTop))
        return;
    m_visibleTop = top;
    // Strips depend only on the laid-out document and this window, so no relayout is needed.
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
    // Widths are compared as whole pixels. For example, 400.2 and 400.7 both count as 400, so
    // sub-pixel changes do not lay out again.
    if (int(newGeometry.width()) != m_laidOutWidth)
        relayout();
}

void HtmlView::relayout()
{
    const int w = int(width());
    // Nothing starts for a zero or negative width, for the width already shown, or for the width a
    // running job is already doing. Repeated geometry changes during one job therefore start
    // nothing new.
    if (w <= 0 || w == m_laidOutWidth || (m_cancel && w == m_pendingWidth))
        return;
    startLayout(w);
}

void HtmlView::startLayout(int width)
{
    cancelLayout();
    // Each job gets a fresh flag. The lambda keeps its own copy, so resetting m_cancel does not
    // free it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    m_pendingWidth = width;
    auto promise = std::make_shared<QPromise<std::shared_ptr<const HtmlDocument>>>();
    // From here on the watcher follows only this job's future.
    m_layout.setFuture(promise->future());
    promise->start();
    // The text is copied into the job, so a later setHtml does not change what this job parses.
    layoutPool()->start([promise, cancel, html = m_html, width] {
        if (!cancel->load()) {
            try {
                auto doc = std::make_shared<HtmlDocument>();
                // The document gets the raw flag, which the captured shared pointer keeps alive
                // for the whole job. The flag is cleared before the document is published, so the
                // result holds no pointer to it.
                doc->setCancelFlag(cancel.get());
                doc->setHtml(html);
                doc->layout(width);
                doc->setCancelFlag(nullptr);
                // A job cancelled by now adds no result.
                if (!cancel->load())
                    promise->addResult(std::shared_ptr<const HtmlDocument>(std::move(doc)));
            } catch (const std::exception &e) {
                // After an exception the promise has no result, and layoutDone shows an empty
                // document at this width.
                qWarning("HtmlView: layout failed: %s", e.what());
            }
        }
        // Reached on every path, so the watcher always receives finished.
        promise->finish();
    });
    Q_EMIT busyChanged();
}

void HtmlView::cancelLayout()
{
    // No layout is running.
    if (!m_cancel)
        return;
    m_cancel->store(true);
    m_cancel.reset();
    // -1 lets relayout start any width again.
    m_pendingWidth = -1;
    Q_EMIT busyChanged();
}

void HtmlView::layoutDone()
{
    const QFuture<std::shared_ptr<const HtmlDocument>> done = m_layout.future();
    // A cancelled job's future also ends here; cancelLayout has already reset m_cancel, so its
    // document is never shown.
    if (!m_cancel)
        return; // a cancelled layout
    // With no result (the job threw), an empty document replaces the old one rather than keeping
    // it.
    m_document = done.resultCount() > 0 ? done.result() : std::make_shared<HtmlDocument>();
    m_laidOutWidth = m_pendingWidth;
    m_cancel.reset();
    m_pendingWidth = -1;
    // Carets and strips belong to the old document, so both are discarded.
    m_anchor = m_cursor = {};
    qDeleteAll(m_strips);
    m_strips.clear();
    setImplicitHeight(m_document->height());
    Q_EMIT layoutChanged();
    Q_EMIT selectionChanged();
    Q_EMIT busyChanged();
    updateStrips();
    // The item may have changed width while this layout ran.
    relayout();
}

void HtmlView::updateStrips()
{
    // Nothing is laid out yet, so there are no strips to make.
    if (m_laidOutWidth < 0)
        return;
    const int total = m_document->height();
    // The visible part and one strip on either side, so a scroll finds the next strip painted.
    const qreal top = m_visibleHeight < 0 ? 0 : m_visibleTop;
    const qreal bottom = m_visibleHeight < 0 ? total : m_visibleTop + m_visibleHeight;
    const int first = std::max(0, int(top) / kStripHeight - 1);
    const int last = std::min((total - 1) / kStripHeight, int(std::max(top, bottom)) / kStripHeight + 1);
    // Strips outside first..last are deleted, which keeps their number bounded while scrolling.
    for (auto it = m_strips.begin(); it != m_strips.end();) {
        if (it.key() < first || it.key() > last) {
            delete it.value();
            it = m_strips.erase(it);
        } else {
            ++it;
        }
    }
    // An empty document makes no strip. Without the total > 0 check, last would be (−1)/512 = 0
    // and a zero-height strip would be made.
    for (int i = first; i <= last && total > 0; ++i) {
        if (m_strips.contains(i))
            continue;
        const int y = i * kStripHeight;
        // The last strip is shorter. For example, with total 3000, strip 5 starts at 2560 and is
        // 440 high.
        m_strips.insert(i, new HtmlStrip(this, y, std::min(kStripHeight, total - y)));
    }
}

void HtmlView::repaintStrips()
{
    // Every strip paints the selection, so a change repaints all existing strips.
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
    return m_document->text(m_anchor, m_cursor);
}

QString HtmlView::plainText() const
{
    return m_document->plainText();
}

void HtmlView::selectAll()
{
    setSelection(m_document->start(), m_document->end());
}

void HtmlView::clearSelection()
{
    setSelection({}, {});
}

bool HtmlView::copy()
{
    const QString text = selectedText();
    // An empty selection leaves the clipboard untouched.
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void HtmlView::mousePressEvent(QMouseEvent *event)
{
    // A drag selects text; the scrolling parent must not take the press over.
    setKeepMouseGrab(true);
    forceActiveFocus(Qt::MouseFocusReason);
    const HtmlDocument::Caret at = m_document->caretAt(event->position());
    // Shift-click extends from the existing anchor. Otherwise the press starts a new, collapsed
    // selection that the drag then extends.
    if (event->modifiers() & Qt::ShiftModifier && m_anchor.valid())
        setSelection(m_anchor, at);
    else
        setSelection(at, at);
    event->accept();
}

void HtmlView::mouseMoveEvent(QMouseEvent *event)
{
    // Once the anchor is cleared, a drag selects nothing.
    if (m_anchor.valid())
        setSelection(m_anchor, m_document->caretAt(event->position()));
    event->accept();
}

void HtmlView::mouseReleaseEvent(QMouseEvent *event)
{
    // Lets the scrolling parent take presses again.
    setKeepMouseGrab(false);
    event->accept();
}

void HtmlView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const auto [from, to] = m_document->wordAt(m_document->caretAt(event->position()));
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
        // Other keys are ignored, so they reach the parent items.
        event->ignore();
    }
}
