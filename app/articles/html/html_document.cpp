/*
 * Lays out article HTML with litehtml, paints it with QPainter, and supports text selection over
 * the laid-out text. setHtml passes the source through HtmlGate and parses it. layout renders at a
 * width, then record replays litehtml's draw pass into commands (text, background, border, list
 * marker), indexed by top edge so paint and caretAt visit only commands near a rectangle. record
 * also matches drawn text to the document tree to build m_runs in reading order; carets, selection
 * and text() address text by run index and character offset within m_runs. A cancel flag is polled
 * inside the container's callbacks and unwinds litehtml by throwing Cancelled, which leaves no
 * document.
 */
#include "html_document.h"
#include "html_gate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <litehtml/litehtml.h>
#include <litehtml/el_space.h>
#include <litehtml/el_text.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// HTML defaults for the tags articles use (litehtml ships none), then the article style.
// litehtml 0.6 reads every numeric font-weight as 400 and "bolder" as 600: weights 700 and 600 are
// written "bold" and "bolder" here.
const char kMasterCss[] = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, section, article, aside, nav, main,
figure, figcaption, details, summary { display: block; }
head, script, style, title, meta, link, template, noscript, iframe, object, embed, video, audio { display: none; }
li { display: list-item; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; } tbody { display: table-row-group; } tfoot { display: table-footer-group; }
tr { display: table-row; } td, th { display: table-cell; padding: 1px; } th { font-weight: bold; }
caption { display: table-caption; text-align: center; }
br { display: block; }
b, strong, th { font-weight: bold; }
i, em, cite, var, dfn { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
code, kbd, samp, tt { font-family: "Noto Sans Mono CJK SC", monospace; }
pre { white-space: pre; font-family: "Noto Sans Mono CJK SC", monospace; margin: 0 0 12px 0; }
blockquote { margin: 0 0 12px 16px; }
h4, h5, h6 { font-weight: bold; margin: 0 0 8px 0; }
hr { border-top: 1px solid #E0E0E0; margin: 8px 0; }
sub { vertical-align: sub; font-size: smaller; } sup { vertical-align: super; font-size: smaller; }
ul { list-style-type: disc; } ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ul, ol { padding-left: 20px; margin-top: 0; margin-right: 0; }
img { color: #999999; }
body { margin: 0; padding: 0; font-family: "Noto Sans CJK SC", sans-serif; }
body { font-size: 16px; color: #333333; line-height: 1.8; }
h1 { font-size: 24px; font-weight: bold; color: #333333; margin: 16px 0 12px 0; }
h2 { font-size: 20px; font-weight: bold; color: #333333; margin: 14px 0 10px 0; }
h3 { font-size: 18px; font-weight: bolder; color: #333333; margin: 12px 0 8px 0; }
p { margin: 0 0 12px 0; }
ul { margin-left: 16px; margin-bottom: 12px; }
ol { margin-left: 16px; margin-bottom: 12px; }
li { margin-bottom: 6px; }
strong { font-weight: bold; }
a { color: #2575FC; text-decoration: underline; }
)css";

// Appended last to every family list create_font builds, and returned to litehtml as its default
// face.
const char kDefaultFace[] = "Noto Sans CJK SC";

litehtml::context &sharedContext()
{
    // One context shared by all documents, built on first use and never freed, so the master
    // stylesheet is parsed only once; a function-local static is initialised once even if first
    // calls race.
    static litehtml::context *context = [] {
        auto *c = new litehtml::context;
        c->load_master_stylesheet(kMasterCss);
        return c;
    }();
    return *context;
}

QColor qColor(const litehtml::web_color &c)
{
    return QColor(c.red, c.green, c.blue, c.alpha);
}

// QRect takes x, y, width and height, so right() is x + width - 1; the border and baseline code in
// paint adds 1 back for that reason.
QRect qRect(const litehtml::position &p)
{
    return QRect(p.x, p.y, p.width, p.height);
}

// Line-break classes for CJK text, which has no spaces between words.
bool isCjk(char32_t c)
{
    // Characters in these ranges let split_text break before them and, unless they open a pair,
    // after them.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF)
        || c == 0x2014 || c == 0x2026 || c == 0x201C || c == 0x201D || c == 0x2018 || c == 0x2019;
}

// Characters a line may not start with.
bool isClosing(char32_t c)
{
    // A character found here never begins a new word in split_text, so it stays on the line of the
    // character before.
    static const std::u32string closing = U"，。、；：？！）》」』】〕〉”’…—·,.;:?!)]}%";
    return closing.find(c) != std::u32string::npos;
}

// Characters a line may not end with.
bool isOpening(char32_t c)
{
    static const std::u32string opening = U"（《「『【〔〈“‘([{";
    return opening.find(c) != std::u32string::npos;
}

bool isBlank(char32_t c)
{
    // Only these are handed to on_space; other whitespace, such as the ideographic space, is
    // treated like any other character.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Decodes one UTF-8 sequence; invalid bytes come back as U+FFFD, one byte each.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    // Lead bytes 0xF0 and up take three continuation bytes, 0xE0 two, 0xC0 one; a stray
    // continuation byte (0x80 to 0xBF) gives -1 and U+FFFD.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    // On either failure p has moved past the lead byte only, so decoding resumes at the very next
    // byte.
    if (extra < 0 || end - p < extra)
        return 0xFFFD;
    // 0x3F >> extra keeps the lead byte's payload bits; e.g. 0xE4 0xB8 0xAD gives 0x04, then
    // 0x138, then 0x4E2D.
    char32_t c = b & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return c;
}

// Thrown out of litehtml's calls into the container when the work is no longer wanted.
struct Cancelled {
};

} // namespace

// litehtml calls these overrides while parsing, rendering and drawing; they create the fonts,
// measure text, and turn every draw call into a Command that HtmlDocument reads afterwards.
struct HtmlDocument::Impl : litehtml::document_container
{
    enum class Kind { Text, Background, Border, Marker };
    // One recorded paint step; paint reads only the fields marked for its kind.
    struct Command {
        Kind kind;
        QRect rect;
        int run = -1;                    // Text
        QColor color = {};               // Background, Marker
        int radius = 0;                  // Background
        litehtml::list_style_type marker = litehtml::list_style_type_disc;
        QColor sides[4] = {};            // Border: left, top, right, bottom
        int widths[4] = {0, 0, 0, 0};
    };

    // Set by the HtmlDocument constructor; create_font appends each new font to its m_fonts.
    HtmlDocument *owner = nullptr;
    // Borrowed from setCancelFlag; null means the work is never cancelled.
    const std::atomic<bool> *cancel = nullptr;
    litehtml::document::ptr doc;
    std::vector<TextRun> drawn;          // every draw_text call, list markers included
    std::vector<int> drawnToRun;         // drawn index → reading-order run, -1 for markers
    // metrics and widths are indexed by font handle minus one, in step with owner->m_fonts;
    // setHtml clears all three together.
    std::vector<QFontMetricsF> metrics;
    // Widths by font and text: CJK text measures the same characters over and over.
    std::vector<std::unordered_map<std::string, int>> widths;
    std::vector<Command> commands;
    // byTop and tall together hold each command index exactly once after index() runs.
    std::vector<int> byTop;              // command indexes sorted by rect.top()
    std::vector<int> tall;               // commands too tall for the top index window
    int layoutWidth = 0;
    // Commands taller than this go to tall and are tested one by one; forEachIn can search the
    // rest from kTall above the clip only because none of them is taller.
    static constexpr int kTall = 2048;

    void checkCancel() const
    {
        // A relaxed load suffices: only the flag itself is read, no data published with it.
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw Cancelled();
    }

    // ---- fonts and text ----
    litehtml::uint_ptr create_font(const char *faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics *fm) override
    {
        checkCancel();
        // Builds the family list from the CSS list: quotes stripped, generic serif and sans-serif
        // dropped in favour of the default face added at the end, monospace mapped to the mono
        // face; e.g. "Foo", monospace gives Foo, the mono face, then the default face.
        QStringList families;
        const QString faces = QString::fromUtf8(faceName ? faceName : "");
        for (QString face : faces.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            face = face.trimmed();
            face.remove(QLatin1Char('"'));
            face.remove(QLatin1Char('\''));
            if (face == QLatin1String("sans-serif") || face == QLatin1String("serif") || face.isEmpty())
                continue;
            if (face == QLatin1String("monospace"))
                face = QStringLiteral("Noto Sans Mono CJK SC");
            families << face;
        }
        families << QString::fromUtf8(kDefaultFace);
        QFont font;
        font.setFamilies(families);
        // Clamped so a CSS size of 0 or 100000 still gives a usable pixel size; weight likewise
        // stays within 100 to 900.
        font.setPixelSize(std::clamp(size, 1, 400));
        font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
        font.setItalic(italic == litehtml::fontStyleItalic);
        font.setUnderline(decoration & litehtml::font_decoration_underline);
        font.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
        font.setOverline(decoration & litehtml::font_decoration_overline);
        owner->m_fonts.append(font);
        metrics.emplace_back(font);
        widths.emplace_back();
        const QFontMetricsF &m = metrics.back();
        if (fm) {
            fm->ascent = qRound(m.ascent());
            fm->descent = qRound(m.descent());
            // Height is the sum of the rounded ascent and descent, matching the baseline paint
            // computes from the rounded descent.
            fm->height = fm->ascent + fm->descent;
            fm->x_height = qRound(m.xHeight());
            fm->draw_spaces = true;
        }
        // The handle is the font's 1-based position, so 0 never names a font; fontIndex undoes
        // this and rejects any other value with -1.
        return litehtml::uint_ptr(owner->m_fonts.size());
    }
    // Fonts live until setHtml, since drawn runs and paint refer to them by index.
    void delete_font(litehtml::uint_ptr) override {}

    int fontIndex(litehtml::uint_ptr handle) const
    {
        const int i = int(handle) - 1;
        return i >= 0 && i < int(metrics.size()) ? i : -1;
    }

    int text_width(const char *text, litehtml::uint_ptr hFont) override
    {
        checkCancel();
        const int i = fontIndex(hFont);
        if (i < 0 || !text)
            return 0;
        auto &known = widths[i];
        // Keyed by the exact UTF-8 bytes, per font; repeated CJK characters then cost one
        // measurement each.
        const auto found = known.find(text);
        if (found != known.end())
            return found->second;
        // Rounded up so the width litehtml reserves is never narrower than the painted text.
        const int width = int(std::ceil(metrics[i].horizontalAdvance(QString::fromUtf8(text))));
        known.emplace(text, width);
        return width;
    }

    void draw_text(litehtml::uint_ptr, const char *text, litehtml::uint_ptr hFont, litehtml::web_color color,
                   const litehtml::position &pos) override
    {
        checkCancel();
        const int i = fontIndex(hFont);
        if (i < 0 || !text)
            return;
        // Each call adds a run in draw order plus a Text command pointing at it; text that matches
        // no text element in record stays at -1 in drawnToRun.
        drawn.push_back({qRect(pos), QString::fromUtf8(text), i, qColor(color)});
        Command c{Kind::Text, qRect(pos)};
        c.run = int(drawn.size()) - 1;
        commands.push_back(c);
    }

    // 96 pixels per inch over 72 points, in integer arithmetic: 12pt gives 16px, 1pt gives 1px.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const char *get_default_font_name() const override { return kDefaultFace; }

    static constexpr size_t kLongestWord = 256; // bytes

    void split_text(const char *text, const std::function<void(const char *)> &on_word,
                    const std::function<void(const char *)> &on_space) override
    {
        // Words are runs between blanks; in CJK text every character is a word, except that
        // closing punctuation stays with the character before and opening with the one after.
        std::string word;
        // True when the previous character allows a break after it: a CJK character that is not
        // opening punctuation.
        bool breakAllowed = false; // a break may come before the next character
        const auto *p = reinterpret_cast<const unsigned char *>(text);
        const auto *end = p + std::strlen(text);
        while (p < end) {
            const auto *start = p;
            const char32_t c = nextCodePoint(p, end);
            if (isBlank(c)) {
                if (!word.empty())
                    on_word(word.c_str());
                word.clear();
                // Each blank becomes its own one-byte space token, so runs of blanks reach
                // litehtml one by one.
                const char space[2] = {char(c), 0};
                on_space(space);
                breakAllowed = false;
                continue;
            }
            const bool cjk = isCjk(c);
            // A word longer than a line can be is cut, so no one run costs a frame to shape.
            if (!word.empty() && ((!isClosing(c) && (breakAllowed || cjk)) || word.size() >= kLongestWord)) {
                on_word(word.c_str());
                word.clear();
            }
            word.append(reinterpret_cast<const char *>(start), size_t(p - start));
            // After Latin text no break is allowed, which keeps Latin words whole; after opening
            // punctuation none is allowed either, so it stays with what follows.
            breakAllowed = cjk && !isOpening(c);
            if (isOpening(c))
                breakAllowed = false;
        }
        if (!word.empty())
            on_word(word.c_str());
    }

    // ---- boxes ----
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker &marker) override
    {
        // Marker kind, colour and box are kept; paint draws the shape itself.
        Command c{Kind::Marker, qRect(marker.pos)};
        c.color = qColor(marker.color);
        c.marker = marker.marker_type;
        commands.push_back(c);
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint &bg) override
    {
        if (bg.color.alpha == 0)
            return; // images are not loaded; a transparent colour draws nothing
        Command c{Kind::Background, qRect(bg.clip_box)};
        c.color = qColor(bg.color);
        // Only the top-left radius is kept and paint rounds all four corners with it.
        c.radius = std::max(0, bg.border_radius.top_left_x);
        commands.push_back(c);
    }
    void draw_borders(litehtml::uint_ptr, const litehtml::borders &b, const litehtml::position &pos, bool) override
    {
        const litehtml::border *sides[4] = {&b.left, &b.top, &b.right, &b.bottom};
        Command c{Kind::Border, qRect(pos)};
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            // A side counts only with positive width and a visible style; widths are capped at
            // 1000 px, and a border with no visible side records nothing.
            const bool shown = sides[i]->width > 0 && sides[i]->style != litehtml::border_style_none
                && sides[i]->style != litehtml::border_style_hidden;
            c.widths[i] = shown ? std::min(sides[i]->width, 1000) : 0;
            c.sides[i] = qColor(sides[i]->color);
            any = any || shown;
        }
        if (any)
            commands.push_back(c);
    }

    // ---- images: never fetched; the alt text takes their place ----
    void load_image(const char *, const char *, bool) override {}
    void get_image_size(const char *, const char *, litehtml::size &sz) override
    {
        sz.width = 0;
        sz.height = 0;
    }

    std::shared_ptr<litehtml::element> create_element(const char *tag, const litehtml::string_map &attributes,
                                                      const std::shared_ptr<litehtml::document> &document) override
    {
        // Returning null for every other tag leaves element creation to litehtml; img becomes a
        // plain element that holds its alt text.
        if (!tag || std::strcmp(tag, "img") != 0)
            return nullptr;
        auto span = std::make_shared<litehtml::html_tag>(document);
        const auto alt = attributes.find("alt");
        if (alt == attributes.end() || alt->second.empty())
            return span;
        // The alt text is split with the same rules as body text, so it wraps like the article's
        // own words.
        split_text(
            alt->second.c_str(),
            [&](const char *w) { span->appendChild(std::make_shared<litehtml::el_text>(w, document)); },
            [&](const char *s) { span->appendChild(std::make_shared<litehtml::el_space>(s, document)); });
        return span;
    }

    // ---- the rest of the container: nothing to do for an article ----
    void set_caption(const char *) override {}
    void set_base_url(const char *) override {}
    void link(const std::shared_ptr<litehtml::document> &, const litehtml::element::ptr &) override {}
    void on_anchor_click(const char *, const litehtml::element::ptr &) override {}
    void set_cursor(const char *) override {}
    // Text goes through QString, so case changes reach non-ASCII letters; capitalize upper-cases
    // only the first character of the whole string.
    void transform_text(litehtml::tstring &text, litehtml::text_transform tt) override
    {
        QString t = QString::fromStdString(text);
        if (tt == litehtml::text_transform_uppercase)
            t = t.toUpper();
        else if (tt == litehtml::text_transform_lowercase)
            t = t.toLower();
        else if (tt == litehtml::text_transform_capitalize && !t.isEmpty())
            t[0] = t[0].toUpper();
        text = t.toStdString();
    }
    void import_css(litehtml::tstring &, const litehtml::tstring &, litehtml::tstring &) override {}
    void set_clip(const litehtml::position &, const litehtml::border_radiuses &, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position &client) const override
    {
        // The viewport height is a fixed 800 px, the same value handed to the media features
        // below.
        client = litehtml::position(0, 0, layoutWidth, 800);
    }
    void get_media_features(litehtml::media_features &media) const override
    {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = layoutWidth;
        media.height = media.device_height = 800;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring &language, litehtml::tstring &culture) const override
    {
        language = "zh";
        culture = "zh-CN";
    }

    // Must run after the draw pass in record; forEachIn reads only byTop and tall.
    void index()
    {
        byTop.clear();
        tall.clear();
        for (int i = 0; i < int(commands.size()); ++i)
            (commands[i].rect.height() > kTall ? tall : byTop).push_back(i);
        // A stable sort keeps draw order among commands with the same top, so paint still layers
        // them as litehtml drew them.
        std::stable_sort(byTop.begin(), byTop.end(),
                         [this](int a, int b) { return commands[a].rect.top() < commands[b].rect.top(); });
    }

    template<class F>
    void forEachIn(const QRect &clip, F f) const
    {
        // Tall commands are visited first, in draw order, before any command from the sorted list.
        for (int i : tall)
            if (commands[i].rect.intersects(clip))
                f(commands[i]);
        // A command in byTop is at most kTall high, so one starting above this line cannot reach
        // the clip; e.g. a clip top of 5000 starts the search at 2952.
        const int from = clip.top() - kTall;
        auto it = std::lower_bound(byTop.begin(), byTop.end(), from,
                                   [this](int i, int y) { return commands[i].rect.top() < y; });
        for (; it != byTop.end() && commands[*it].rect.top() <= clip.bottom(); ++it) {
            const Command &c = commands[*it];
            if (c.rect.bottom() >= clip.top())
                f(c);
        }
    }
};

HtmlDocument::HtmlDocument()
    : d(std::make_unique<Impl>())
{
    // The container needs its owner before any parse, since create_font writes the owner's font
    // list.
    d->owner = this;
}

HtmlDocument::~HtmlDocument() = default;

// The same flag is read by HtmlGate in setHtml and by the container's callbacks during parse,
// render and draw.
void HtmlDocument::setCancelFlag(const std::atomic<bool> *cancel)
{
    m_cancel = cancel;
    d->cancel = cancel;
}

QString HtmlDocument::styleSheet()
{
    return QString::fromUtf8(kMasterCss);
}

void HtmlDocument::setHtml(const QString &html)
{
    // Everything from the previous source is cleared first, so a cancelled call leaves an empty
    // document with zero size.
    dropDocument();
    d->metrics.clear();
    d->widths.clear();
    m_fonts.clear();
    m_width = m_height = 0;
    m_degraded = false;

    const HtmlGate::Result gated = HtmlGate::pass(html.toStdString(), m_cancel);
    // Set even when the gate was cancelled, so the caller can tell the source was cut.
    m_degraded = gated.truncated;
    if (gated.cancelled)
        return;
    try {
        // A Cancelled thrown from a container callback during parsing leaves doc null, which
        // layout reports as cancelled.
        d->doc = litehtml::document::createFromUTF8(gated.html.c_str(), d.get(), &sharedContext());
    } catch (const Cancelled &) {
        d->doc.reset();
    }
}

bool HtmlDocument::isEmpty() const
{
    return m_runs.empty();
}

int HtmlDocument::layout(int width)
{
    // A width of 0 or below is raised to 1; without a document an empty source is parsed first.
    width = std::max(width, 1);
    if (!d->doc)
        setHtml(QString());
    m_width = width;
    m_height = 0;
    if (!d->doc)
        return 0; // cancelled
    d->layoutWidth = width;
    try {
        // media_changed comes before render so media rules see the new layoutWidth.
        d->doc->media_changed();
        d->doc->render(width);
        m_height = std::max(0, d->doc->height());
        // Recording happens after render, when every box has its final place.
        record();
    } catch (const Cancelled &) {
        // A cancelled render or draw discards the document and all recorded state, so paint finds
        // nothing half-built.
        dropDocument();
        m_height = 0;
    }
    return m_height;
}

void HtmlDocument::dropDocument()
{
    d->doc.reset();
    d->commands.clear();
    d->drawn.clear();
    d->drawnToRun.clear();
    d->byTop.clear();
    d->tall.clear();
    m_runs.clear();
}

// Draws the whole page once into commands instead of asking litehtml on every paint.
void HtmlDocument::record()
{
    d->commands.clear();
    d->drawn.clear();
    m_runs.clear();
    // Clip covers the full laid-out page, at least 1 by 1 px.
    const litehtml::position all(0, 0, std::max(m_width, 1), std::max(m_height, 1));
    d->doc->draw(0, 0, 0, &all);
    d->index();

    // Reading order is the order of the text nodes in the tree; litehtml draws list markers
    // (which are not text of the article) before the text. Runs are matched by position.
    std::unordered_map<quint64, std::vector<int>> byPlace;
    // Packs x into the high 32 bits and y into the low 32, so each top-left position gets its own
    // key; negative values keep their bit pattern.
    auto key = [](int x, int y) { return (quint64(quint32(x)) << 32) | quint32(y); };
    // Filled from the last drawn run down, so each vector's back is the earliest-drawn run at that
    // spot and pop_back hands out same-position runs in draw order.
    for (int i = int(d->drawn.size()); i-- > 0;)
        byPlace[key(d->drawn[i].box.x(), d->drawn[i].box.y())].push_back(i);
    d->drawnToRun.assign(d->drawn.size(), -1);
    // Depth-first with children pushed in reverse, so they pop left to right in document order;
    // each childless text element claims the drawn run at its placement.
    std::vector<litehtml::element::ptr> stack;
    if (d->doc->root())
        stack.push_back(d->doc->root());
    while (!stack.empty()) {
        const litehtml::element::ptr el = stack.back();
        stack.pop_back();
        const int n = int(el->get_children_count());
        if (n == 0 && dynamic_cast<litehtml::el_text *>(el.get())) {
            const litehtml::position p = el->get_placement();
            const auto found = byPlace.find(key(p.x, p.y));
            if (found != byPlace.end() && !found->second.empty()) {
                const int i = found->second.back();
                found->second.pop_back();
                d->drawnToRun[i] = int(m_runs.size());
                m_runs.push_back(d->drawn[i]);
            }
            continue;
        }
        for (int i = n; i-- > 0;)
            stack.push_back(el->get_child(i));
    }
}

void HtmlDocument::paint(QPainter *painter, const QRect &clip, Caret selStart, Caret selEnd) const
{
    if (selEnd < selStart)
        std::swap(selStart, selEnd);
    // Carets are ordered first, so a selection dragged backwards paints the same as one dragged
    // forwards; equal carets select nothing.
    const bool selecting = selStart.valid() && selEnd.valid() && !(selStart == selEnd);
    const QColor selection(37, 117, 252, 70);
    d->forEachIn(clip, [&](const Impl::Command &c) {
        switch (c.kind) {
        case Impl::Kind::Background:
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.color);
            if (c.radius > 0)
                painter->drawRoundedRect(c.rect, c.radius, c.radius);
            else
                painter->drawRect(c.rect);
            break;
        case Impl::Kind::Border: {
            const QRect r = c.rect;
            // Each side is a strip inside the border box along its edge, as wide as widths says;
            // right and bottom use right() + 1 and bottom() + 1 because QRect's edges are
            // inclusive.
            const QRect parts[4] = {QRect(r.left(), r.top(), c.widths[0], r.height()),
                                    QRect(r.left(), r.top(), r.width(), c.widths[1]),
                                    QRect(r.right() + 1 - c.widths[2], r.top(), c.widths[2], r.height()),
                                    QRect(r.left(), r.bottom() + 1 - c.widths[3], r.width(), c.widths[3])};
            for (int i = 0; i < 4; ++i)
                if (c.widths[i] > 0)
                    painter->fillRect(parts[i], c.sides[i]);
            break;
        }
        case Impl::Kind::Marker: {
            const QRectF r = c.rect;
            painter->setRenderHint(QPainter::Antialiasing, true);
            if (c.marker == litehtml::list_style_type_circle) {
                painter->setPen(QPen(c.color, 1));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
            } else if (c.marker == litehtml::list_style_type_square) {
                painter->fillRect(r, c.color);
            } else if (c.marker != litehtml::list_style_type_none) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(c.color);
                painter->drawEllipse(r);
            }
            break;
        }
        case Impl::Kind::Text: {
            const TextRun &run = d->drawn[c.run];
            const QFontMetricsF &m = d->metrics[run.font];
            // bottom() + 1 is the box's lower edge; going up by the descent, rounded as in
            // create_font, gives the baseline litehtml laid out for.
            const qreal baseline = run.box.bottom() + 1 - qRound(m.descent());
            const int index = d->drawnToRun[c.run];
            // Runs strictly between the carets are highlighted whole; the first and last only from
            // or up to the caret's offset, which counts UTF-16 units in the run's text.
            if (selecting && index >= selStart.run && index <= selEnd.run) {
                const int from = index == selStart.run ? selStart.offset : 0;
                const int to = index == selEnd.run ? selEnd.offset : int(run.text.size());
                if (to > from) {
                    const qreal x0 = run.box.left() + m.horizontalAdvance(run.text.left(from));
                    const qreal x1 = run.box.left() + m.horizontalAdvance(run.text.left(to));
                    painter->fillRect(QRectF(x0, run.box.top(), x1 - x0, run.box.height()), selection);
                }
            }
            painter->setFont(m_fonts[run.font]);
            painter->setPen(run.color);
            painter->drawText(QPointF(run.box.left(), baseline), run.text);
            break;
        }
        }
    });
}

HtmlDocument::Caret HtmlDocument::caretAt(QPointF point) const
{
    if (m_runs.empty())
        return {};
    // The nearest line first (vertical distance), then the nearest run on it.
    int best = -1;
    qreal bestDy = 0, bestDx = 0;
    // Only text within 200 px above or below the point is considered, keeping the search to a
    // small window of the index.
    const QRect window(0, int(point.y()) - 200, std::max(m_width, 1), 400);
    auto consider = [&](const Impl::Command &c) {
        if (c.kind != Impl::Kind::Text || d->drawnToRun[c.run] < 0)
            return;
        const QRect &b = c.rect;
        const qreal dy = point.y() < b.top() ? b.top() - point.y() : point.y() > b.bottom() ? point.y() - b.bottom() : 0;
        const qreal dx = point.x() < b.left() ? b.left() - point.x() : point.x() > b.right() ? point.x() - b.right() : 0;
        // A dy within half a pixel of the best counts as the same line, and then the smaller dx
        // wins; e.g. dy 0 with dx 30 loses to dy 0.3 with dx 5.
        if (best < 0 || dy < bestDy - 0.5 || (qAbs(dy - bestDy) <= 0.5 && dx < bestDx)) {
            best = d->drawnToRun[c.run];
            bestDy = dy;
            bestDx = dx;
        }
    };
    d->forEachIn(window, consider);
    if (best < 0) // far from any text: the start or end of the document
        return point.y() < m_runs.front().box.top() ? start() : end();
    const TextRun &run = m_runs[best];
    const QFontMetricsF &m = d->metrics[run.font];
    const qreal x = point.x() - run.box.left();
    int offset = 0;
    // The caret passes character i when the point is beyond that character's middle; e.g. advances
    // 0 and 10 put x = 6 at offset 1 and x = 4 at offset 0.
    for (int i = 1; i <= int(run.text.size()); ++i) {
        const qreal before = m.horizontalAdvance(run.text.left(i - 1));
        const qreal after = m.horizontalAdvance(run.text.left(i));
        if (x < (before + after) / 2)
            break;
        offset = i;
    }
    return {best, offset};
}

std::pair<HtmlDocument::Caret, HtmlDocument::Caret> HtmlDocument::wordAt(Caret caret) const
{
    // Selects the whole run under the caret; an invalid or out-of-range caret comes back as an
    // empty range at itself.
    if (!caret.valid() || caret.run >= int(m_runs.size()))
        return {caret, caret};
    return {{caret.run, 0}, {caret.run, int(m_runs[caret.run].text.size())}};
}

HtmlDocument::Caret HtmlDocument::start() const
{
    // An empty document gives the default Caret, which start, end and caretAt all return for it.
    return m_runs.empty() ? Caret{} : Caret{0, 0};
}

HtmlDocument::Caret HtmlDocument::end() const
{
    return m_runs.empty() ? Caret{} : Caret{int(m_runs.size()) - 1, int(m_runs.back().text.size())};
}

QString HtmlDocument::text(Caret from, Caret to) const
{
    if (to < from)
        std::swap(from, to);
    if (!from.valid() || !to.valid() || m_runs.empty())
        return {};
    QString out;
    // A caret past the last run is clamped to it, so an out-of-range end still yields the text up
    // to the document's end.
    const int last = std::min(to.run, int(m_runs.size()) - 1);
    for (int i = from.run; i <= last; ++i) {
        const TextRun &run = m_runs[i];
        if (i > from.run) {
            // A run that starts below the previous one's middle begins a new line.
            const TextRun &prev = m_runs[i - 1];
            if (run.box.top() > prev.box.center().y()) {
                // Trailing spaces before a line break are dropped, and a run of only blanks at a
                // line start is skipped, so wrapped lines join with a single newline.
                while (out.endsWith(QLatin1Char(' ')))
                    out.chop(1);
                out += QLatin1Char('\n');
                if (run.text.trimmed().isEmpty())
                    continue;
            }
        }
        const int a = i == from.run ? from.offset : 0;
        const int b = i == to.run ? to.offset : int(run.text.size());
        if (b > a)
            out += run.text.mid(a, b - a);
    }
    return out;
}

// Placements of all elements matching a CSS selector, in layout coordinates; empty until a
// document exists.
QList<QRect> HtmlDocument::boxes(const QString &selector) const
{
    QList<QRect> out;
    if (!d->doc || !d->doc->root())
        return out;
    for (const auto &el : d->doc->root()->select_all(selector.toStdString()))
        out << qRect(el->get_placement());
    return out;
}
