/*
 * Stores string preferences in a QSettings INI file. Every write and removal is synced to disk at
 * once. A missing key is reported as nullopt rather than as an empty string.
 */
#include "preferences.h"

SharedPreferencesPlugin::SharedPreferencesPlugin(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Mirelune"), QStringLiteral("Mirelune")))
{
}

SharedPreferencesPlugin::SharedPreferencesPlugin(const QString &fileName, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(fileName, QSettings::IniFormat))
{
}

std::optional<QString> SharedPreferencesPlugin::getString(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // Only an absent key gives nullopt. A stored empty string comes back as an empty string.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SharedPreferencesPlugin::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void SharedPreferencesPlugin::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}
