/*
 * Loads every user through a PagedListModel whose fetcher ignores the page number. The fetcher
 * turns each User into a UserCardInfo and reports no further page, so the list is one page.
 * errorText wraps the model's error with a prefix, and load reloads the list.
 */
#include "users_screen.h"

#include "api_service.h"
#include "paged_list_model.h"

namespace {

QCoro::Task<PagedListModel::Page> fetchUsers(int)
{
    QCoro::Task<QList<User>> request = ApiService::getUsers();
    const QList<User> users = co_await std::move(request);
    QVariantList cards;
    cards.reserve(users.size());
    for (const User &user : users)
        cards.append(QVariant::fromValue(UserCardInfo::from(user)));
    // hasNext is false, so no further page is fetched.
    co_return PagedListModel::Page{cards, false};
}

} // namespace

UserCardInfo UserCardInfo::from(const User &user)
{
    UserCardInfo card;
    card.username = user.username;
    if (user.username.isEmpty()) {
        card.avatarLetter = QStringLiteral("?");
    } else {
        // The first character, a surrogate pair included.
        const qsizetype length = user.username.at(0).isHighSurrogate() && user.username.size() > 1 ? 2 : 1;
        card.avatarLetter = user.username.left(length).toUpper();
    }
    card.email = user.emailText();
    card.phone = user.phoneText();
    // Without a creation time, createdText stays empty; otherwise only the date is shown, as
    // yyyy-MM-dd.
    if (user.createdAt)
        card.createdText = QStringLiteral("创建时间: ") + user.createdAt->date().toString(QStringLiteral("yyyy-MM-dd"));
    return card;
}

UsersScreenState::UsersScreenState(QObject *parent)
    : QObject(parent)
    , m_users(new PagedListModel(UserCardInfo::staticMetaObject, this))
{
    m_users->setFetcher(&fetchUsers);
    connect(m_users, &PagedListModel::stateChanged, this, &UsersScreenState::errorTextChanged);
}

QString UsersScreenState::errorText() const
{
    const QString error = m_users->error();
    // The prefix is added only to a real error, so an empty result means no failure.
    return error.isEmpty() ? QString() : QStringLiteral("加载用户列表失败: ") + error;
}

void UsersScreenState::load()
{
    m_users->reload();
}
