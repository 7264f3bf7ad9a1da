#pragma once
// An article's HTML laid out by litehtml and kept as a list of drawing commands, so painting a
// strip of a long article touches only what lies in it, and selection works on the laid-out text.
#include "html_gate.h"
#include "mirelune_export.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QPainter;

class MIRELUNE_EXPORT HtmlDocument
{
public:
    // A place in the text: the index of a text run and a character offset inside it.
    struct Caret {
        int run = -1;
        int offset = 0;
        bool valid() const { return run >= 0; }
        friend bool operator==(const Caret &a, const Caret &b) { return a.run == b.run && a.offset == b.offset; }
        friend bool operator<(const Caret &a, const Caret &b)
        {
            return a.run < b.run || (a.run == b.run && a.offset < b.offset);
        }
    };
    struct TextRun {
        QRect box;        // the text's box as litehtml placed it
        QString text;
        int font = 0;     // index into fonts()
        QColor color;
    };

    HtmlDocument();
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument &) = delete;
    HtmlDocument &operator=(const HtmlDocument &) = delete;

    // The style sheet every article is laid out with (the renderer's defaults, then the article's).
    static QString styleSheet();

    // Parses html (any bytes: markup over the renderer's budget is shown as its text, cut).
    void setHtml(const QString &html);
    // Polled while parsing and laying out; once set, the work stops and leaves an empty document.
    void setCancelFlag(const std::atomic<bool> *cancel);
    // Lays the document out at width; returns its height.
    int layout(int width);
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const;

    // Paints the part of the document inside clip (document coordinates), with the selection.
    void paint(QPainter *painter, const QRect &clip) const { paint(painter, clip, Caret(), Caret()); }
    void paint(QPainter *painter, const QRect &clip, Caret selStart, Caret selEnd) const;

    const std::vector<TextRun> &runs() const { return m_runs; }
    const QFont &font(int index) const { return m_fonts.at(index); }

    // The caret nearest to point (document coordinates); invalid when there is no text.
    Caret caretAt(QPointF point) const;
    // Word boundaries around a caret (one CJK character is a word).
    std::pair<Caret, Caret> wordAt(Caret caret) const;
    Caret start() const;
    Caret end() const;
    QString text(Caret from, Caret to) const;
    QString plainText() const { return text(start(), end()); }

    // Laid-out boxes of the elements a CSS selector finds (document coordinates), for measuring.
    QList<QRect> boxes(const QString &selector) const;
    // Whether the markup was over the budget and its text is shown instead.
    bool degraded() const { return m_degraded; }

    static constexpr int kMaxDepth = HtmlGate::kMaxDepth;

    struct Impl;

private:
    void record();
    void dropDocument();

    std::unique_ptr<Impl> d;
    std::vector<TextRun> m_runs;
    QList<QFont> m_fonts;
    int m_width = 0;
    int m_height = 0;
    bool m_degraded = false;
    const std::atomic<bool> *m_cancel = nullptr;
};
