/*
 * Backs the feedback form: a fixed table of four feedback types drives both the type chips and the
 * key check in setSelectedType. Content is clipped to kMaxLength code points as it is set, and
 * contentLength, counterText and counterColor all re-read it on contentChanged. submit validates,
 * raises submitting, then starts the send coroutine without awaiting it. That coroutine shows a
 * success or error message, clears the fields on success and lowers submitting again. A QPointer
 * guards every access after the await, so the form may be destroyed while the request runs.
 */
#include "feedback_screen.h"

#include "api_service.h"
#include "failure.h"
#include "messages.h"
#include "services.h"

#include <QPointer>

namespace {

// One chip of the type picker: key is what m_selectedType holds and what is sent, label and icon
// are shown, color tints the chip.
struct FeedbackType {
    const char *key;
    const char *label;
    const char *icon;
    QColor color;
};

// Display order of the chips; setSelectedType accepts only these keys, and the default
// "suggestion" is among them.
const FeedbackType kTypes[] = {
    {"suggestion", "功能建议", "lightbulb", QColor(0xFF, 0x98, 0x00)},
    {"bug", "Bug 反馈", "bug_report", QColor(0xF4, 0x43, 0x36)},
    {"complaint", "投诉", "campaign", QColor(0xE9, 0x1E, 0x63)},
    {"other", "其他", "help_outline", QColor(0x21, 0x96, 0xF3)},
};

// The first count characters (code points) of text.
QString leftCodePoints(const QString &text, int count)
{
    // Steps two UTF-16 units over a valid surrogate pair and one otherwise, so a cut never splits
    // a pair; e.g. "a😀b" with count 2 stops at i = 3 and returns "a😀".
    qsizetype i = 0;
    for (int n = 0; n < count && i < text.size(); ++n)
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(i);
}

int codePoints(const QString &text)
{
    // A surrogate pair counts once and a lone surrogate counts once too, so "a😀" gives 2 while its
    // size() is 3.
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

} // namespace

FeedbackScreenState::FeedbackScreenState(QObject *parent)
    : QObject(parent)
{
}

// Rebuilt on every read; selected and the spoken state come from m_selectedType, which is why the
// property notifies on selectedTypeChanged.
QVariantList FeedbackScreenState::types() const
{
    QVariantList list;
    for (const FeedbackType &t : kTypes) {
        const QString key = QString::fromLatin1(t.key);
        const QString label = QString::fromUtf8(t.label);
        QColor ground = t.color;
        // Chip background: the type colour at 10% opacity.
        ground.setAlphaF(0.1f);
        const bool selected = key == m_selectedType;
        list.append(QVariantMap{{QStringLiteral("key"), key},
                                {QStringLiteral("label"), label},
                                {QStringLiteral("icon"), QString::fromLatin1(t.icon)},
                                {QStringLiteral("color"), t.color},
                                {QStringLiteral("ground"), ground},
                                {QStringLiteral("selected"), selected},
                                {QStringLiteral("accessibleName"),
                                 label + (selected ? QStringLiteral("，已选中") : QStringLiteral("，未选中"))}});
    }
    return list;
}

void FeedbackScreenState::setSelectedType(const QString &key)
{
    if (key == m_selectedType)
        return;
    // An unknown key changes nothing and emits nothing, so m_selectedType always stays one of the
    // kTypes keys.
    for (const FeedbackType &t : kTypes) {
        if (key == QLatin1String(t.key)) {
            m_selectedType = key;
            Q_EMIT selectedTypeChanged();
            return;
        }
    }
}

void FeedbackScreenState::setContent(const QString &content)
{
    // Clipping happens here and not in the field, so pasting 600 characters stores only the first
    // 500.
    const QString limited = codePoints(content) > kMaxLength ? leftCodePoints(content, kMaxLength) : content;
    if (limited == m_content) {
        // The field may hold the longer text: tell it the value it must show.
        if (limited != content)
            Q_EMIT contentChanged();
        return;
    }
    m_content = limited;
    Q_EMIT contentChanged();
}

void FeedbackScreenState::setContact(const QString &contact)
{
    if (contact == m_contact)
        return;
    m_contact = contact;
    Q_EMIT contactChanged();
}

int FeedbackScreenState::contentLength() const
{
    return codePoints(m_content);
}

QString FeedbackScreenState::counterText() const
{
    return QStringLiteral("%1 / %2").arg(contentLength()).arg(kMaxLength);
}

QColor FeedbackScreenState::counterColor() const
{
    return contentLength() >= kWarnLength ? QColor(0xF4, 0x43, 0x36) : QColor(0x99, 0x99, 0x99);
}

QString FeedbackScreenState::tips() const
{
    return QStringLiteral("• 请尽量详细描述问题，包括操作步骤、预期结果等\n• Bug 反馈建议附带设备型号和系统版本\n"
                          "• 我们会在 3 个工作日内回复您的反馈");
}

QString FeedbackScreenState::checkContent(const QString &content)
{
    // The check runs on trimmed text while contentLength counts blanks, so "ab" followed by five
    // spaces shows 7 in the counter yet still fails the 5-character minimum.
    const QString trimmed = content.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("请输入反馈内容");
    if (codePoints(trimmed) < kMinLength)
        return QStringLiteral("反馈内容至少 5 个字");
    return {};
}

bool FeedbackScreenState::validate()
{
    const QString error = checkContent(m_content);
    // Emits only on a change, so repeated validate calls with the same outcome leave the view
    // alone.
    if (error != m_contentError) {
        m_contentError = error;
        Q_EMIT contentErrorChanged();
    }
    return error.isEmpty();
}

void FeedbackScreenState::setSubmitting(bool submitting)
{
    if (submitting == m_submitting)
        return;
    m_submitting = submitting;
    Q_EMIT submittingChanged();
}

void FeedbackScreenState::submit()
{
    // The submitting guard drops a second tap while a request runs; validate also refreshes
    // contentError on the way.
    if (m_submitting || !validate())
        return;
    setSubmitting(true);
    const QString contact = m_contact.trimmed();
    // A blank contact is sent as no contact at all; content is sent trimmed, while the field keeps
    // its blanks.
    send(contact.isEmpty() ? std::nullopt : std::optional<QString>(contact), m_content.trimmed(), m_selectedType);
}

QCoro::Task<void> FeedbackScreenState::send(std::optional<QString> contact, QString content, QString type)
{
    // After the await the object may be gone; self is then null and every later step is skipped.
    QPointer<FeedbackScreenState> self(this);
    try {
        QCoro::Task<JsonDocument> request = ApiService::submitFeedback(std::move(contact), std::move(content), std::move(type));
        // The response body is not read: any completion without an exception counts as success.
        co_await std::move(request);
        if (!self)
            co_return;
        Services::messages().show(QStringLiteral("反馈提交成功，感谢您的建议！"), Messages::kSuccess, kMessageMs, true);
        self->setContent(QString());
        self->setContact(QString());
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // On failure the typed content and contact stay, so the user can send again.
        Services::messages().show(withoutExceptionPrefix(asFailure(e).printable()), Messages::kError, kMessageMs, true);
    }
    // Reached after success and after a caught std::exception alike, so the form becomes usable
    // again in both cases.
    if (self)
        self->setSubmitting(false);
}
