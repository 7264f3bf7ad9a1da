/*
 * Fetches a terms page as JSON and reduces it to plain text for the dialog. load() captures the
 * address and the nbsp flag and hands a coroutine to the LoadState. The coroutine fetches the
 * document, strips tags from data.info.content and folds blank lines. phase(), errorText() and
 * content() read the LoadState's status and value, and each of its changes is forwarded as
 * resultChanged.
 */
#include "terms_dialog_state.h"

#include "auth_service.h"
#include "failure.h"
#include "http_client.h"
#include "services.h"


TermsDialogState::TermsDialogState(QObject *parent)
    : QObject(parent)
    , m_fetch(this)
{
    connect(&m_fetch, &LoadState::changed, this, &TermsDialogState::resultChanged);
}

QString TermsDialogState::addressFor(const QString &title)
{
    // Any title other than "用户协议" gets id 2.
    const bool agreement = title == QStringLiteral("用户协议");
    return Services::auth().contentUrl() + (agreement ? QStringLiteral("/api/index?id=1") : QStringLiteral("/api/index?id=2"));
}

QCoro::Task<std::optional<JsonDocument>> TermsDialogState::fetchTermsContent(QString url)
{
    try {
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(url);
        request.answerSize = AnswerSize::Document;
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        // A status other than 200 becomes a Failure, which the catch below prefixes like any
        // other.
        if (response.statusCode != 200)
            throw Failure(QStringLiteral("HTTP %1").arg(response.statusCode));
        std::optional<JsonDocument> document = response.takeDocument();
        // A JSON null body is a valid answer with no document; any other non-object root is a
        // format error.
        if (document && document->root().isNull())
            co_return std::nullopt;
        if (!document || !document->root().isObject())
            throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
        co_return document;
    } catch (const Failure &f) {
        throw Failure::wrap(QStringLiteral("网络请求失败: "), f);
    }
}

QString TermsDialogState::plainContent(const Json &document, bool nbspAsSpace)
{
    return plainContent(JsonDocument::from(document).root(), nbspAsSpace);
}

QString TermsDialogState::plainContent(const JsonValue &document, bool nbspAsSpace)
{
    // Walks data, then info, then content; a missing level at any step yields an empty string.
    JsonValue node = document;
    for (const char *key : {"data", "info", "content"}) {
        const std::optional<JsonValue> member = node.find(key);
        if (!member)
            return {};
        node = *member;
    }
    if (!node.isString())
        return {};
    // One pass (a pattern rescans the rest of the text at every unclosed "<"), and no more than
    // a text item lays out without stalling the window.
    const std::string_view html = node.string();
    std::string text;
    text.reserve(std::min(html.size(), size_t(kMaxContentBytes)));
    // Example: "<p>Hi</p><br>" keeps only "Hi". Copying stops once kMaxContentBytes bytes of text
    // have been kept.
    for (size_t i = 0; i < html.size() && text.size() < size_t(kMaxContentBytes); ++i) {
        if (html[i] == '<') {
            const size_t end = html.find('>', i);
            if (end == std::string_view::npos) { // no tag closes after here: the rest is text
                // Example: "a<b" keeps "a<b": the unclosed remainder is copied as text, cut to the
                // bytes still allowed.
                text.append(html.substr(i, size_t(kMaxContentBytes) - text.size()));
                break;
            }
            // The loop's ++i then steps past the '>'.
            i = end;
        } else {
            text.push_back(html[i]);
        }
    }
    QString plain = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Done after tag removal, so only entities in the text itself are replaced.
    if (nbspAsSpace)
        plain.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return foldBlankLines(plain);
}

QString TermsDialogState::foldBlankLines(const QString &text)
{
    QStringList lines;
    bool blankPending = false;
    // Example: "\n\nA\n \n\nB\n" gives "A\n\nB". Leading blanks are dropped while lines is empty,
    // the run between paragraphs becomes one empty line, and trailing blanks are never emitted.
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            blankPending = !lines.isEmpty();
            continue;
        }
        if (blankPending)
            lines.append(QString());
        blankPending = false;
        lines.append(line.toString());
    }
    return lines.join(QLatin1Char('\n'));
}

void TermsDialogState::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
}

void TermsDialogState::setNbspAsSpace(bool on)
{
    if (m_nbspAsSpace == on)
        return;
    m_nbspAsSpace = on;
    Q_EMIT urlChanged();
}

TermsDialogState::Phase TermsDialogState::phase() const
{
    switch (m_fetch.status()) {
    case LoadState::Idle:
    case LoadState::Loading:
        return Loading;
    case LoadState::Failed:
        return Failed;
    case LoadState::Done:
        break;
    }
    // Done with an invalid value means the body was JSON null, shown as NoDocument.
    return m_fetch.value().isValid() ? Loaded : NoDocument;
}

QString TermsDialogState::errorText() const
{
    return m_fetch.failed() ? QStringLiteral("错误: ") + m_fetch.error() : QString();
}

QString TermsDialogState::content() const
{
    return m_fetch.done() ? m_fetch.value().toString() : QString();
}

void TermsDialogState::load()
{
    // Copies are captured, so a later change of address or flag does not affect a fetch already
    // running.
    const QString url = m_url;
    const bool nbspAsSpace = m_nbspAsSpace;
    m_fetch.load([url, nbspAsSpace] { return fetchPlainContent(url, nbspAsSpace); });
}

QCoro::Task<QVariant> TermsDialogState::fetchPlainContent(QString url, bool nbspAsSpace)
{
    QCoro::Task<std::optional<JsonDocument>> fetching = fetchTermsContent(url);
    const std::optional<JsonDocument> document = co_await std::move(fetching);
    // A null document maps to an invalid QVariant, which phase() reports as NoDocument.
    co_return document ? QVariant(plainContent(document->root(), nbspAsSpace)) : QVariant();
}
