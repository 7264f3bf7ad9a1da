#pragma once
// The articles and terms texts the content site serves.
#include <cstdint>
#include <vector>

namespace mirelune::content {

struct Article {
    int64_t id;
    int category; // 1 about, 2 tutorials, 3 news
    const char *title;
    const char *desc;
    const char *date;
    const char *html;
};

const std::vector<Article> &articles();
// 1: user agreement, 2: privacy policy; nullptr otherwise.
const Article *terms(int id);

} // namespace mirelune::content
