#pragma once
// The persistent key-value preference store, backed by QSettings.
// The host registers one with its view under the name "SharedPreferencesPlugin"; the library
// finds it there by name.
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
