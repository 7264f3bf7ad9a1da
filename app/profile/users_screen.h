#pragma once
// The user list on the "/users" route: every account the backend lists, one card each.
#include "mirelune_export.h"
#include "user.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class PagedListModel;

// What one user card shows.
class MIRELUNE_EXPORT UserCardInfo
{
    Q_GADGET
    Q_PROPERTY(QString username MEMBER username CONSTANT)
    Q_PROPERTY(QString avatarLetter MEMBER avatarLetter CONSTANT)
    // Empty when the card leaves the line out.
    Q_PROPERTY(QString email MEMBER email CONSTANT)
    Q_PROPERTY(QString phone MEMBER phone CONSTANT)
    Q_PROPERTY(QString createdText MEMBER createdText CONSTANT)

public:
    QString username;
    QString avatarLetter;
    QString email;
    QString phone;
    QString createdText;

    static UserCardInfo from(const User &user);
};

class MIRELUNE_EXPORT UsersScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PagedListModel *users READ users CONSTANT)
    // "加载用户列表失败: " and the failure's printable form; empty otherwise.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    explicit UsersScreenState(QObject *parent = nullptr);

    PagedListModel *users() const { return m_users; }
    QString errorText() const;

    // On start and on "重试".
    Q_INVOKABLE void load();

Q_SIGNALS:
    void errorTextChanged();

private:
    PagedListModel *m_users;
};

Q_DECLARE_METATYPE(UserCardInfo)
