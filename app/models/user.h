/*
 * Declares the signed-in account as a Qt gadget with plain public fields. Optional fields reach
 * QML through getters that turn "absent" into an empty string or an invalid QDateTime. JSON
 * reading, writing and copying are defined in user.cpp.
 */
#pragma once
#include "mirelune_export.h"
#include "json.h"
#include "json_document.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

// The signed-in account.
class MIRELUNE_EXPORT User
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString username MEMBER username CONSTANT)
    Q_PROPERTY(QString email READ emailText CONSTANT)
    Q_PROPERTY(QString phone READ phoneText CONSTANT)
    Q_PROPERTY(QString avatar READ avatarText CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAtValue CONSTANT)

public:
    qint64 id = 0;
    QString username;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> avatar;
    std::optional<QDateTime> createdAt;
    // updatedAt has no Q_PROPERTY, so QML cannot see it; it is only parsed, compared and written
    // back by toJson.
    std::optional<QDateTime> updatedAt;

    // Raises Failure when a member has the wrong type or a date does not parse.
    static User fromJson(const JsonValue &json);
    static User fromJson(const Json &json);
    Json toJson() const;
    User copyWith(const QString &newUsername, const std::optional<QString> &newEmail = std::nullopt) const;

    // Both an absent email and an empty one read as an empty string here.
    QString emailText() const { return email.value_or(QString()); }
    QString phoneText() const { return phone.value_or(QString()); }
    QString avatarText() const { return avatar.value_or(QString()); }
    QDateTime createdAtValue() const { return createdAt.value_or(QDateTime()); }

    // The defaulted comparison covers every field, including the optionals and updatedAt.
    bool operator==(const User &) const = default;
};
