/*
 * Loads a terms document and turns it into plain text for the dialog. load resets the result to
 * Loading, raises a generation counter and starts run. run fetches the JSON, reads data, then
 * info, then content, and strips HTML tags. Only a run whose generation is still current writes
 * phase, content and error, so a reload during a fetch discards the older answer.
 * fetchTermsContent reports JSON null as no document and re-wraps any Failure with a network
 * prefix.
 */
#include "terms_dialog_state.h"

#include "auth_service.h"
#include "failure.h"
#include "http_client.h"
#include "services.h"

#include <QPointer>

TermsDialogState::TermsDialogState(QObject *parent)
    : QObject(parent)
{
}

QString TermsDialogState::addressFor(const QString &title)
{
    // Any title other than the agreement title selects the second address.
    const bool agreement = title == QStringLiteral("用户协议");
    return Services::auth().contentUrl() + (agreement ? QStringLiteral("/api/index?id=1") : QStringLiteral("/api/index?id=2"));
}

QCoro::Task<std::optional<Json>> TermsDialogState::fetchTermsContent(QString url)
{
    try {
        HttpRequest request;
        request.method = "GET";
        request.url = QUrl(url);
        request.answerSize = AnswerSize::Document;
        const HttpResponse response = co_await HttpClient::send(std::move(request));
        if (response.statusCode != 200)
            throw Failure(QStringLiteral("HTTP %1").arg(response.statusCode));
        std::optional<Json> document = response.takeJson();
        // A body that parses to JSON null means no document (NoDocument). A missing or non-object
        // body is a format Failure.
        if (document && document->is_null())
            co_return std::nullopt;
        if (!document || !document->is_object())
            throw Failure(QStringLiteral("服务器返回的数据格式错误"), Failure::Kind::Format);
        co_return document;
    } catch (const Failure &f) {
        // Only Failure is re-wrapped; other exceptions reach run unchanged.
        throw Failure::wrap(QStringLiteral("网络请求失败: "), f);
    }
}

QString TermsDialogState::plainContent(const Json &document, bool nbspAsSpace)
{
    const Json *node = &document;
    // Each step must be an object that has the key. A missing key, a non-object step or a
    // non-string end gives empty text rather than an error.
    for (const char *key : {"data", "info", "content"}) {
        if (!node->is_object())
            return {};
        const auto it = node->find(key);
        if (it == node->end())
            return {};
        node = &*it;
    }
    if (!node->is_string())
        return {};
    // One pass (a pattern rescans the rest of the text at every unclosed "<"), and no more than
    // a text item lays out without stalling the window.
    const std::string &html = node->get_ref<const std::string &>();
    std::string text;
    text.reserve(std::min(html.size(), size_t(kMaxContentBytes)));
    // Example: "<p>Hi</p><b" yields "Hi", then appends "<b" as text because no ">" follows it.
    // Output stops once it reaches the byte cap.
    for (size_t i = 0; i < html.size() && text.size() < size_t(kMaxContentBytes); ++i) {
        if (html[i] == '<') {
            const size_t end = html.find('>', i);
            if (end == std::string::npos) { // no tag closes after here: the rest is text
                text.append(html, i, size_t(kMaxContentBytes) - text.size());
                break;
            }
            i = end;
        } else {
            text.push_back(html[i]);
        }
    }
    QString plain = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Only &nbsp; is replaced; every other entity stays as written.
    if (nbspAsSpace)
        plain.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return plain;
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

void TermsDialogState::load()
{
    m_phase = Loading;
    m_errorText.clear();
    m_content.clear();
    Q_EMIT resultChanged();
    run(m_url, ++m_generation);
}

QCoro::Task<void> TermsDialogState::run(QString url, int generation)
{
    QPointer<TermsDialogState> self(this);
    // Copied before the await, so a change of the flag during the fetch does not affect this
    // result.
    const bool nbspAsSpace = m_nbspAsSpace;
    Phase phase = Loaded;
    QString content;
    QString error;
    try {
        const std::optional<Json> document = co_await fetchTermsContent(url);
        if (document)
            content = plainContent(*document, nbspAsSpace);
        else
            phase = NoDocument;
    } catch (const Failure &f) {
        phase = Failed;
        error = QStringLiteral("错误: ") + f.printable();
    } catch (const std::exception &e) {
        phase = Failed;
        error = QStringLiteral("错误: ") + QString::fromUtf8(e.what());
    }
    // A deleted dialog or a newer load leaves the current state untouched.
    if (!self || generation != m_generation)
        co_return;
    m_phase = phase;
    m_content = content;
    m_errorText = error;
    Q_EMIT resultChanged();
}
