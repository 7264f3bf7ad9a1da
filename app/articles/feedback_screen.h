#pragma once
// The feedback form: a type, the content (5 to 500 characters) and an optional contact.
#include "mirelune_export.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class MIRELUNE_EXPORT FeedbackScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // In display order: {key, label, icon, color, ground, accessibleName}.
    Q_PROPERTY(QVariantList types READ types NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString selectedType READ selectedType WRITE setSelectedType NOTIFY selectedTypeChanged)
    // Never longer than kMaxLength characters: longer text (typed or pasted) is cut.
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QString contact READ contact WRITE setContact NOTIFY contactChanged)
    Q_PROPERTY(int contentLength READ contentLength NOTIFY contentChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY contentChanged)
    Q_PROPERTY(QColor counterColor READ counterColor NOTIFY contentChanged)
    // The message under the content field; empty hides it.
    Q_PROPERTY(QString contentError READ contentError NOTIFY contentErrorChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(QString tips READ tips CONSTANT)

public:
    static constexpr int kMaxLength = 500;
    static constexpr int kWarnLength = 450;
    static constexpr int kMinLength = 5;
    static constexpr int kMessageMs = 4000;

    explicit FeedbackScreenState(QObject *parent = nullptr);

    QVariantList types() const;
    QString selectedType() const { return m_selectedType; }
    void setSelectedType(const QString &key);
    QString content() const { return m_content; }
    void setContent(const QString &content);
    QString contact() const { return m_contact; }
    void setContact(const QString &contact);
    // Characters as the user counts them (code points), blanks included.
    int contentLength() const;
    QString counterText() const;
    QColor counterColor() const;
    QString contentError() const { return m_contentError; }
    bool submitting() const { return m_submitting; }
    QString tips() const;

    // The content check; empty when it passes.
    static QString checkContent(const QString &content);
    // Runs the check and shows its message; true when it passes.
    Q_INVOKABLE bool validate();
    // Sends the feedback; ignored while a submission is running.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void selectedTypeChanged();
    void contentChanged();
    void contactChanged();
    void contentErrorChanged();
    void submittingChanged();

private:
    QCoro::Task<void> send(std::optional<QString> contact, QString content, QString type);
    void setSubmitting(bool submitting);

    QString m_selectedType = QStringLiteral("suggestion");
    QString m_content;
    QString m_contact;
    QString m_contentError;
    bool m_submitting = false;
};
