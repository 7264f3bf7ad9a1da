/*
 * Field checks for the account forms. Each function tests one field's text in a fixed order and
 * returns the first failing message, or an empty string when the text passes, so callers treat an
 * empty result as valid. mobile() reuses isMobileNumber for its pattern step.
 */
#include "account_checks.h"

#include <QRegularExpression>

namespace AccountChecks {

bool isMobileNumber(const QString &trimmed)
{
    // Static, so the pattern is compiled once. It needs a leading 1, a second digit from 3 to 9
    // and nine more digits, eleven in total, and the anchors reject any surrounding characters
    // such as spaces.
    static const QRegularExpression pattern(QStringLiteral("^1[3-9][0-9]{9}$"));
    return pattern.match(trimmed).hasMatch();
}

QString mobile(const QString &text, bool blankIsEmpty)
{
    // With blankIsEmpty false, "   " skips this branch and fails the pattern below, so it gets the
    // "valid number" message instead of the "enter a number" one.
    if (text.isEmpty() || (blankIsEmpty && text.trimmed().isEmpty()))
        return QStringLiteral("请输入手机号");
    if (!isMobileNumber(text.trimmed()))
        return QStringLiteral("请输入有效的手机号");
    return {};
}

QString mobileLength(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入手机号");
    // Counts UTF-16 units on the untrimmed text, so a leading space plus ten digits, eleven
    // characters in all, passes here.
    if (text.size() != 11)
        return QStringLiteral("请输入11位手机号");
    return {};
}

QString code(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入验证码");
    if (text.size() != 6)
        return QStringLiteral("请输入6位验证码");
    return {};
}

QString loginPassword(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入密码");
    if (text.size() < 8)
        return QStringLiteral("密码长度至少为8位");
    if (text.size() > 50)
        return QStringLiteral("密码长度不能超过50个字符");
    // Checked only after both length bounds, so a short password containing a tag reports its
    // length first.
    for (const char *tag : {"<script>", "</script>", "<iframe>", "</iframe>"}) {
        if (text.contains(QLatin1String(tag)))
            return QStringLiteral("密码包含非法字符");
    }
    return {};
}

QString registerPassword(const QString &text)
{
    // Two lookaheads anchored at the start: the text matches when at least one ASCII letter and at
    // least one ASCII digit appear in any order.
    static const QRegularExpression letterAndDigit(QStringLiteral("^(?=.*[A-Za-z])(?=.*[0-9])"));
    if (text.isEmpty())
        return QStringLiteral("请输入密码");
    if (text.size() < 8)
        return QStringLiteral("密码长度至少为8位");
    if (!letterAndDigit.match(text).hasMatch())
        return QStringLiteral("密码必须包含字母和数字");
    return {};
}

QString newPassword(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("请输入新密码");
    if (text.size() < 8)
        return QStringLiteral("密码长度至少为8位");
    return {};
}

QString confirmation(const QString &text, const QString &password, const QString &emptyMessage)
{
    if (text.isEmpty())
        return emptyMessage;
    // Exact comparison with no trimming, so a trailing space alone makes the two differ.
    if (text != password)
        return QStringLiteral("两次输入的密码不一致");
    return {};
}

} // namespace AccountChecks
