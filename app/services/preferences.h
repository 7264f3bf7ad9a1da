#pragma once
// The persistent key-value preference store: in Qt terms a QSettings file (INI) behind a small
// QObject, not a plugin. The host puts one into its view's root context under the name
// "SharedPreferencesPlugin"; the entry point reads it back once, there.
#include "mirelune_export.h"

#include <QObject>
#include <QSettings>
#include <memory>
#include <optional>

class MIRELUNE_EXPORT SharedPreferencesPlugin : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kRegistryName = "SharedPreferencesPlugin";

    // Default: the user's settings file for organisation and application "Mirelune".
    explicit SharedPreferencesPlugin(QObject *parent = nullptr);
    // A store in a given file (tests).
    explicit SharedPreferencesPlugin(const QString &fileName, QObject *parent = nullptr);

    std::optional<QString> getString(const QString &key) const;
    void setString(const QString &key, const QString &value);
    void remove(const QString &key);

private:
    std::unique_ptr<QSettings> m_settings;
};
