#pragma once
// The body of the terms dialog (user agreement, privacy policy): one fetch from the content
// site each time the dialog is built, shown as loading, failure, nothing, or plain text.
#include "json_document.h"
#include "load_state.h"
#include "mirelune_export.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MIRELUNE_EXPORT TermsDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // Read every "&nbsp;" as a plain space (the privacy page of the profile tab).
    Q_PROPERTY(bool nbspAsSpace READ nbspAsSpace WRITE setNbspAsSpace NOTIFY urlChanged)
    // The fetch itself; the properties below read it for the view.
    Q_PROPERTY(LoadState *fetch READ fetch CONSTANT)
    Q_PROPERTY(Phase phase READ phase NOTIFY resultChanged)
    // "错误: " and the failure's printable form, while failed.
    Q_PROPERTY(QString errorText READ errorText NOTIFY resultChanged)
    // The document with its tags removed, once loaded.
    Q_PROPERTY(QString content READ content NOTIFY resultChanged)

public:
    enum Phase { Loading, Failed, NoDocument, Loaded };
    Q_ENUM(Phase)

    explicit TermsDialogState(QObject *parent = nullptr);

    // The content-site address of "用户协议" (id 1) or "隐私政策" (id 2).
    static QString addressFor(const QString &title);
    // GET without headers or time limit; the decoded object, nullopt when the body is JSON null.
    static QCoro::Task<std::optional<JsonDocument>> fetchTermsContent(QString url);
    // The most of the text the dialog shows (UTF-8 bytes); the terms are a few pages.
    static constexpr int kMaxContentBytes = 256 * 1024;
    // "data" → "info" → "content", every "<...>" removed; entities stay as written. What the
    // removed tags leave as blank lines (blanks only) is folded: one empty line between
    // paragraphs, none before the first or after the last.
    static QString plainContent(const JsonValue &document, bool nbspAsSpace = false);
    // The same from an ordered Json, read through a decoded copy of it.
    static QString plainContent(const Json &document, bool nbspAsSpace = false);
    static QString foldBlankLines(const QString &text);

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    bool nbspAsSpace() const { return m_nbspAsSpace; }
    void setNbspAsSpace(bool on);
    LoadState *fetch() { return &m_fetch; }
    Phase phase() const;
    QString errorText() const;
    QString content() const;

    // Starts a fresh fetch; an earlier one still running is ignored when it ends.
    Q_INVOKABLE void load();

Q_SIGNALS:
    void urlChanged();
    void resultChanged();

private:
    // The plain text, or a null value when the body is JSON null.
    static QCoro::Task<QVariant> fetchPlainContent(QString url, bool nbspAsSpace);

    QString m_url;
    bool m_nbspAsSpace = false;
    LoadState m_fetch;
};
