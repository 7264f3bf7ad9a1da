/*
 * Keeps credentials in a hash; when made unavailable, reads fail and writes refuse.
 */
#pragma once
// A credential store that keeps entries in memory, or behaves as if none could be reached.
#include "secure_store.h"

#include <QHash>

class MemorySecureStore : public SecureStore
{
public:
    explicit MemorySecureStore(bool available = true) : m_available(available) {}

    QCoro::Task<ReadResult> read(const QString &key) override
    {
        // An unreachable store reports a failed read, distinct from a reachable store without the
        // key, which answers true with no value.
        if (!m_available)
            co_return ReadResult{false, std::nullopt};
        co_return ReadResult{true, m_entries.contains(key) ? std::optional<QString>(m_entries.value(key)) : std::nullopt};
    }
    QCoro::Task<bool> write(const QString &key, const QString &value) override
    {
        if (!m_available)
            co_return false;
        m_entries.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(const QString &key) override
    {
        m_entries.remove(key);
        co_return m_available;
    }

    QHash<QString, QString> m_entries;
    bool m_available;
};
