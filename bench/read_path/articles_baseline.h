#pragma once
// An article list page as the client read it before its screens walked the decoded document in
// place: the document copied into an ordered Json, the envelope's "data" moved out of it, and the
// summaries read from that. Kept only so the benchmark can run it beside the current path.
#include "article_list_state.h"
#include "failure.h"
#include "http_client.h"
#include "json.h"

#include <QVariantList>
#include <algorithm>
#include <climits>

namespace articles_baseline {

[[noreturn]] inline void wrongShape(const QString &what)
{
    throw Failure(QStringLiteral("服务器返回的数据格式错误: ") + what, Failure::Kind::Format);
}

inline QString textMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return it->is_string() ? fromStd(it->get<std::string>()) : jsonText(*it);
}

// The envelope's "data" object (code 0 assumed: the benchmark's page has it).
inline Json contentData(const HttpResponse &response)
{
    std::optional<JsonDocument> doc = response.takeDocument();
    if (!doc)
        wrongShape(QStringLiteral("不是JSON"));
    Json decoded = doc->root().toJson();
    const auto data = decoded.find("data");
    if (data == decoded.end() || !data->is_object())
        wrongShape(QStringLiteral("data 不是对象"));
    return std::move(*data);
}

inline QVariantList summaries(const Json &page)
{
    QVariantList items;
    const auto list = page.find("list");
    if (list == page.end() || list->is_null())
        return items;
    if (!list->is_array())
        wrongShape(QStringLiteral("list 不是数组"));
    for (const Json &element : *list) {
        if (!element.is_object())
            wrongShape(QStringLiteral("文章摘要不是对象"));
        ArticleSummary s;
        const auto id = element.find("id");
        s.openable = id != element.end() && id->is_number_integer();
        if (s.openable)
            s.articleId = id->is_number_unsigned() ? qint64(std::min<quint64>(id->get<quint64>(), quint64(LLONG_MAX)))
                                                   : id->get<qint64>();
        s.title = textMember(element, "title");
        s.desc = textMember(element, "desc");
        s.accessibleName = s.openable ? s.title : s.title + QStringLiteral("（无法打开）");
        items.append(QVariant::fromValue(s));
    }
    return items;
}

} // namespace articles_baseline
