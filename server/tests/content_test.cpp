// Content site: article lists, article pages and the two terms texts in the code/msg/data envelope.
#include "test_server.h"

#include <gtest/gtest.h>

using namespace mirelune;
using namespace mirelune::test;

TEST(Content, ArticlesAndTerms) {
    TestServer s;
    for (int category : {1, 2, 3}) {
        SCOPED_TRACE(category);
        auto r = s.content("/api/index/articleList/?id=" + std::to_string(category) + "&page=1&limit=10");
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.json["code"], 0);
        const Json &data = r.json["data"];
        ASSERT_TRUE(data["list"].is_array());
        EXPECT_GE(data["list"].size(), 3u);
        // Tutorials and news fill more than one page of 10, so a client pages through them.
        EXPECT_EQ(data["total"], category == 1 ? 1 : 2);
        for (const auto &a : data["list"]) {
            ASSERT_TRUE(a["id"].is_number_integer());
            EXPECT_TRUE(a["title"].is_string());
            EXPECT_TRUE(a["desc"].is_string());
            auto info = s.content("/api/index/articleInfo/?id=" + std::to_string(a["id"].get<int64_t>()));
            ASSERT_EQ(info.json["code"], 0);
            const std::string html = info.json["data"]["info"]["content"];
            EXPECT_NE(html.find("<h1>"), std::string::npos);
            EXPECT_NE(html.find("<p>"), std::string::npos);
        }
    }
    // The second page holds the rest; pages beyond the last are empty; a page of 2 splits the tutorials.
    EXPECT_FALSE(s.content("/api/index/articleList/?id=2&page=2&limit=10").json["data"]["list"].empty());
    EXPECT_FALSE(s.content("/api/index/articleList/?id=3&page=2&limit=10").json["data"]["list"].empty());
    EXPECT_TRUE(s.content("/api/index/articleList/?id=2&page=3&limit=10").json["data"]["list"].empty());
    auto small = s.content("/api/index/articleList/?id=2&page=1&limit=2").json["data"];
    EXPECT_EQ(small["list"].size(), 2u);
    EXPECT_EQ(small["total"], 7);

    for (int id : {1, 2}) {
        auto t = s.content("/api/index?id=" + std::to_string(id));
        ASSERT_EQ(t.status, 200);
        EXPECT_EQ(t.json["code"], 0);
        const std::string html = t.json["data"]["info"]["content"];
        EXPECT_NE(html.find(id == 1 ? "用户协议" : "隐私政策"), std::string::npos);
        EXPECT_NE(html.find("<strong>"), std::string::npos);
    }
    for (const char *bad : {"/api/index?id=3", "/api/index/articleInfo/?id=999", "/api/index/articleList/?id=x&page=1",
                            "/api/index/articleList/?id=2&page=0"}) {
        SCOPED_TRACE(bad);
        auto r = s.content(bad);
        EXPECT_GE(r.status, 400);
        EXPECT_NE(r.json["code"], 0);
        EXPECT_TRUE(r.json["msg"].is_string());
    }
}

// The tutorials name the client's own buttons and defaults: the form starts without a reminder,
// its button reads "添加事件", the edit screen's "保存修改".
TEST(Content, TutorialsDescribeTheClientAsItIs) {
    TestServer s;
    std::string all;
    for (int page : {1, 2}) {
        auto list = s.content("/api/index/articleList/?id=2&page=" + std::to_string(page) + "&limit=10");
        for (const auto &a : list.json["data"]["list"]) {
            auto info = s.content("/api/index/articleInfo/?id=" + std::to_string(a["id"].get<int64_t>()));
            all += info.json["data"]["info"]["content"].get<std::string>();
        }
    }
    ASSERT_FALSE(all.empty());
    for (const char *wrong : {"点击“保存”", "默认在<strong>当天 09:00</strong>", "勾选“不选年份”", "长按", "至少 6 位",
                              "没有固定上限"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(all.find(wrong), std::string::npos);
    }
    for (const char *right : {"“添加事件”", "“添加提醒”", "“保存修改”", "“不选年份”", "最多 <strong>10</strong> 个"}) {
        SCOPED_TRACE(right);
        EXPECT_NE(all.find(right), std::string::npos);
    }
}
