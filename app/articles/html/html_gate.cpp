#include "html_gate.h"

#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace HtmlGate {
namespace {

// The parser's memory, every block in one list, so a parse stopped half-way (the parser has no
// way to stop) frees all of it, and so its size is known while it grows. A parse over budget,
// past its time or cancelled jumps out of the allocation back to parse(): only the parser's C
// frames lie between, and none of them holds anything but this memory.
class ParserMemory
{
public:
    struct alignas(std::max_align_t) Block {
        Block *prev;
        Block *next;
        size_t size;
    };

    ParserMemory(const std::atomic<bool> *cancel, size_t budget, std::chrono::steady_clock::time_point deadline)
        : m_cancel(cancel)
        , m_budget(budget)
        , m_deadline(deadline)
    {
    }
    ~ParserMemory() { releaseAll(); }

    static void *allocate(void *self, size_t size) { return static_cast<ParserMemory *>(self)->take(size); }
    static void deallocate(void *self, void *p) { static_cast<ParserMemory *>(self)->give(p); }

    std::jmp_buf stop;
    bool cancelled = false;

private:
    void *take(size_t size)
    {
        if (m_used + size > m_budget)
            std::longjmp(stop, 1);
        if ((++m_calls & 255) == 0) {
            if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
                cancelled = true;
                std::longjmp(stop, 1);
            }
            if (std::chrono::steady_clock::now() > m_deadline)
                std::longjmp(stop, 1);
        }
        auto *b = static_cast<Block *>(std::malloc(sizeof(Block) + size));
        if (!b)
            std::longjmp(stop, 1);
        b->prev = nullptr;
        b->next = m_head;
        b->size = size;
        if (m_head)
            m_head->prev = b;
        m_head = b;
        m_used += size;
        return b + 1;
    }
    void give(void *p)
    {
        if (!p)
            return;
        Block *b = static_cast<Block *>(p) - 1;
        (b->prev ? b->prev->next : m_head) = b->next;
        if (b->next)
            b->next->prev = b->prev;
        m_used -= b->size;
        std::free(b);
    }
    void releaseAll()
    {
        while (m_head) {
            Block *next = m_head->next;
            std::free(m_head);
            m_head = next;
        }
        m_used = 0;
    }

    const std::atomic<bool> *m_cancel;
    size_t m_budget;
    std::chrono::steady_clock::time_point m_deadline;
    Block *m_head = nullptr;
    size_t m_used = 0;
    unsigned m_calls = 0;
};

// Parses html into memory; null when the parse went over its budget or was cancelled. The
// output is never destroyed through the parser (which recurses once per level): memory goes.
GumboOutput *parse(const std::string &html, ParserMemory &memory)
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParserMemory::allocate;
    options.deallocator = &ParserMemory::deallocate;
    options.userdata = &memory;
    options.max_errors = 0; // errors are not read
    if (setjmp(memory.stop) != 0)
        return nullptr;
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

bool isVoid(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_AREA: case GUMBO_TAG_BASE: case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_EMBED:
    case GUMBO_TAG_HR: case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_LINK: case GUMBO_TAG_META:
    case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE: case GUMBO_TAG_TRACK: case GUMBO_TAG_WBR: case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_BASEFONT: case GUMBO_TAG_BGSOUND: case GUMBO_TAG_FRAME: case GUMBO_TAG_IMAGE:
        return true;
    default:
        return false;
    }
}

// Elements whose content is never shown in an article: left out of the clean tree and its text.
bool isDropped(const GumboNode *node)
{
    if (node->type == GUMBO_NODE_TEMPLATE)
        return true;
    if (node->type != GUMBO_NODE_ELEMENT)
        return false;
    switch (node->v.element.tag) {
    case GUMBO_TAG_SCRIPT: case GUMBO_TAG_TEMPLATE: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED: case GUMBO_TAG_NOFRAMES: case GUMBO_TAG_OBJECT: case GUMBO_TAG_FRAMESET:
    // litehtml matches every selector against every element and backtracks through ancestors
    // for each descendant combinator: a few hundred bytes of style sheet keep it busy for hours.
    // The renderer's own style sheet and the elements' style attributes remain.
    case GUMBO_TAG_STYLE: case GUMBO_TAG_LINK:
        return true;
    default:
        return false;
    }
}

// Text that stays out of the fallback text (it is not the article's reading text).
bool isHiddenText(GumboTag tag)
{
    return tag == GUMBO_TAG_TITLE || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_TEXTAREA;
}

bool isBlock(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P: case GUMBO_TAG_DIV: case GUMBO_TAG_BR: case GUMBO_TAG_LI: case GUMBO_TAG_TR: case GUMBO_TAG_H1:
    case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4: case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_PRE:
    case GUMBO_TAG_BLOCKQUOTE: case GUMBO_TAG_TABLE: case GUMBO_TAG_UL: case GUMBO_TAG_OL: case GUMBO_TAG_DL:
    case GUMBO_TAG_DT: case GUMBO_TAG_DD: case GUMBO_TAG_SECTION: case GUMBO_TAG_ARTICLE: case GUMBO_TAG_HR:
    case GUMBO_TAG_HEADER: case GUMBO_TAG_FOOTER:
        return true;
    default:
        return false;
    }
}

void appendEscaped(std::string &out, const char *text, size_t size, bool attribute)
{
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"' && attribute)
            out += "&quot;";
        else if (c != '\0')
            out += c;
    }
}

// A tag or attribute name as written back: only characters that read back as the same name.
std::string cleanName(const char *name, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == ':' && i > 0))
            out += c;
        else
            return {};
    }
    if (!out.empty() && !(out[0] >= 'a' && out[0] <= 'z'))
        return {};
    return out;
}

std::string tagName(const GumboElement &e)
{
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(e.tag);
    GumboStringPiece original = e.original_tag;
    gumbo_tag_from_original_text(&original);
    std::string name = cleanName(original.data, original.length);
    return name.empty() ? std::string("span") : name;
}

// A span attribute read as browsers read it (leading digits, junk after them ignored), clamped.
long readSpan(const char *value, long max)
{
    while (*value == ' ' || *value == '\t' || *value == '\n' || *value == '\r' || *value == '\f')
        ++value;
    if (*value == '+')
        ++value;
    long n = 0;
    bool digits = false;
    for (; *value >= '0' && *value <= '9'; ++value) {
        digits = true;
        n = std::min(max, n * 10 + (*value - '0'));
    }
    return digits && n > 0 ? n : 1;
}

struct Table {
    long rows = 0;
    long cols = 0;    // of the row being read
    long maxCols = 0;
};

// Writes the tree back as HTML, measuring it on the way; false as soon as it is over budget.
class Writer
{
public:
    bool write(const GumboNode *root)
    {
        struct Frame {
            const GumboNode *node;
            unsigned next;
        };
        std::vector<Frame> stack;
        if (!enter(root, 0))
            return false;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame &f = stack.back();
            const GumboVector &children = f.node->v.element.children;
            if (f.next < children.length) {
                const auto *child = static_cast<const GumboNode *>(children.data[f.next++]);
                if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
                    if (isDropped(child))
                        continue;
                    if (!enter(child, int(stack.size())))
                        return false;
                    if (!isVoid(child->v.element.tag))
                        stack.push_back({child, 0});
                } else if (!text(child)) {
                    return false;
                }
                continue;
            }
            leave(f.node);
            stack.pop_back();
        }
        return true;
    }

    std::string out;

private:
    bool enter(const GumboNode *node, int depth)
    {
        const GumboElement &e = node->v.element;
        if (depth + 1 > kMaxDepth || ++m_elements > kMaxElements)
            return false;
        if (e.tag_namespace != GUMBO_NAMESPACE_HTML) {
            // SVG and MathML read back by other rules: their text stays, in a plain span.
            out += "<span>";
            return true;
        }
        const std::string name = tagName(e);
        out += '<';
        out += name;
        for (unsigned i = 0; i < e.attributes.length; ++i) {
            const auto *a = static_cast<const GumboAttribute *>(e.attributes.data[i]);
            const std::string attr = cleanName(a->name, std::strlen(a->name));
            if (attr.empty())
                continue;
            out += ' ';
            out += attr;
            out += "=\"";
            if ((e.tag == GUMBO_TAG_TD || e.tag == GUMBO_TAG_TH) && attr == "colspan")
                out += std::to_string(readSpan(a->value, kMaxColSpan));
            else if ((e.tag == GUMBO_TAG_TD || e.tag == GUMBO_TAG_TH) && attr == "rowspan")
                out += std::to_string(readSpan(a->value, kMaxRowSpan));
            else if ((e.tag == GUMBO_TAG_COL || e.tag == GUMBO_TAG_COLGROUP) && attr == "span")
                out += std::to_string(readSpan(a->value, kMaxColSpan));
            else
                appendEscaped(out, a->value, std::strlen(a->value), true);
            out += '"';
        }
        out += '>';
        if (e.tag == GUMBO_TAG_TABLE) {
            m_tables.emplace_back();
        } else if (e.tag == GUMBO_TAG_TR && !m_tables.empty()) {
            m_tables.back().cols = 0;
        } else if ((e.tag == GUMBO_TAG_TD || e.tag == GUMBO_TAG_TH) && !m_tables.empty()) {
            const GumboAttribute *span = gumbo_get_attribute(&e.attributes, "colspan");
            m_tables.back().cols += span ? readSpan(span->value, kMaxColSpan) : 1;
        }
        return true;
    }

    void leave(const GumboNode *node)
    {
        const GumboElement &e = node->v.element;
        if (e.tag_namespace != GUMBO_NAMESPACE_HTML) {
            out += "</span>";
            return;
        }
        out += "</";
        out += tagName(e);
        out += '>';
        if (e.tag == GUMBO_TAG_TR && !m_tables.empty()) {
            Table &t = m_tables.back();
            ++t.rows;
            t.maxCols = std::max(t.maxCols, t.cols);
        } else if (e.tag == GUMBO_TAG_TABLE && !m_tables.empty()) {
            const Table &t = m_tables.back();
            m_cells += std::max(t.rows, 1L) * std::max(t.maxCols, 1L);
            m_tables.pop_back();
        }
    }

    bool text(const GumboNode *node)
    {
        if (node->type != GUMBO_NODE_TEXT && node->type != GUMBO_NODE_WHITESPACE && node->type != GUMBO_NODE_CDATA)
            return true;
        const GumboText &t = node->v.text;
        const size_t size = std::strlen(t.text);
        m_text += size;
        if (m_text > size_t(kMaxText))
            return false;
        appendEscaped(out, t.text, size, false);
        return true;
    }

public:
    bool overTables() const { return m_cells > kMaxTableCells; }

private:
    std::vector<Table> m_tables;
    long m_cells = 0;
    int m_elements = 0;
    size_t m_text = 0;
};

// The article's reading text, cut at the text budget, one paragraph per block.
std::vector<std::string> readingText(const GumboNode *root)
{
    std::vector<std::string> paragraphs(1);
    size_t total = 0;
    std::vector<const GumboNode *> stack{root};
    while (!stack.empty() && total < size_t(kMaxText)) {
        const GumboNode *node = stack.back();
        stack.pop_back();
        if (!node) { // the end of a block
            if (!paragraphs.back().empty())
                paragraphs.emplace_back();
            continue;
        }
        if (node->type == GUMBO_NODE_ELEMENT) {
            const GumboElement &e = node->v.element;
            if (isDropped(node) || isHiddenText(e.tag))
                continue;
            if (isBlock(e.tag)) {
                stack.push_back(nullptr);
                if (!paragraphs.back().empty())
                    paragraphs.emplace_back();
            }
            for (unsigned i = e.children.length; i-- > 0;)
                stack.push_back(static_cast<const GumboNode *>(e.children.data[i]));
            continue;
        }
        if (node->type == GUMBO_NODE_DOCUMENT) {
            for (unsigned i = node->v.document.children.length; i-- > 0;)
                stack.push_back(static_cast<const GumboNode *>(node->v.document.children.data[i]));
            continue;
        }
        if (node->type != GUMBO_NODE_TEXT && node->type != GUMBO_NODE_WHITESPACE && node->type != GUMBO_NODE_CDATA)
            continue;
        std::string &p = paragraphs.back();
        const char *text = node->v.text.text;
        size_t size = std::min(std::strlen(text), size_t(kMaxText) - total);
        while (size > 0 && (text[size] & 0xC0) == 0x80 && text[size] != '\0')
            --size; // whole characters only
        if (node->type == GUMBO_NODE_WHITESPACE && (p.empty() || p.back() == ' '))
            continue;
        p.append(text, size);
        total += size;
    }
    if (paragraphs.back().empty())
        paragraphs.pop_back();
    return paragraphs;
}

std::string truncatedHtml(const std::vector<std::string> &paragraphs)
{
    std::string out = "<p>";
    out += kTruncatedNotice;
    out += "</p>";
    // As many paragraphs as the element budget allows; the rest joins the last one.
    const size_t most = size_t(kMaxElements) / 2;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i < most)
            out += "<p>";
        else
            out += ' ';
        appendEscaped(out, paragraphs[i].data(), paragraphs[i].size(), false);
        if (i + 1 < most || i + 1 == paragraphs.size())
            out += "</p>";
    }
    return out;
}

} // namespace

Result pass(const std::string &html, const std::atomic<bool> *cancel)
{
    Result result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kParserMillis);
    {
        ParserMemory memory(cancel, kParserMemory, deadline);
        if (GumboOutput *output = parse(html, memory)) {
            Writer writer;
            if (writer.write(output->root) && !writer.overTables()) {
                result.html = std::move(writer.out);
                return result;
            }
            result.html = truncatedHtml(readingText(output->document));
            result.truncated = true;
            return result;
        }
        if (memory.cancelled) {
            result.cancelled = true;
            return result;
        }
    }
    // Over the parser's own budget: the text of the article's beginning, if that much parses.
    result.truncated = true;
    ParserMemory memory(cancel, kParserMemory, std::chrono::steady_clock::now() + std::chrono::milliseconds(kParserMillis));
    std::string head = html.substr(0, size_t(kMaxText) / 4);
    GumboOutput *output = parse(head, memory);
    result.cancelled = memory.cancelled;
    result.html = truncatedHtml(output ? readingText(output->document) : std::vector<std::string>());
    return result;
}

} // namespace HtmlGate
