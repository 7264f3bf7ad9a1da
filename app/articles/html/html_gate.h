#pragma once
// The gate every article passes before litehtml sees it: the HTML parser builds the tree browsers
// would build, the tree is measured (depth, elements, table grid, text) and written out again,
// clean, for litehtml to parse. Markup over the budget comes out as its text, cut, under a notice.
#include <atomic>
#include <string>

namespace HtmlGate {

// The budget: litehtml recurses once per level and spends about 1 KB and some microseconds per
// element and per word (a CJK character is a word), so these keep one article's layout within a
// second or two and well under 300 MiB.
constexpr int kMaxDepth = 256;
constexpr int kMaxElements = 20000;
constexpr int kMaxTableCells = 20000;
constexpr int kMaxText = 160000; // UTF-8 bytes
constexpr int kMaxColSpan = 1000; // as browsers clamp them
constexpr int kMaxRowSpan = 65534;
// The parser's own budget: memory of its tree, and time (it is quadratic in deep markup).
constexpr size_t kParserMemory = size_t(96) << 20;
constexpr int kParserMillis = 10000;

// Shown above the text of an article over the budget.
inline constexpr char kTruncatedNotice[] = "内容过长，已截断显示";

struct Result {
    std::string html;       // what litehtml parses
    bool truncated = false; // over the budget: html holds the notice and the article's text
    bool cancelled = false;
};

// Any bytes in; cancel (may be null) is polled while parsing.
Result pass(const std::string &html, const std::atomic<bool> *cancel = nullptr);

} // namespace HtmlGate
