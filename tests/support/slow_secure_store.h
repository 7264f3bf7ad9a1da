#pragma once
// A credential store that answers after a delay, or never: a keyring waiting behind its unlock
// prompt. Keep it alive until its answers are in.
#include "secure_store.h"

#include <QCoroTimer>
#include <QHash>
#include <chrono>

class SlowSecureStore : public SecureStore
{
public:
    // delayMs < 0: never answers.
    explicit SlowSecureStore(int delayMs) : m_delayMs(delayMs) {}

    QCoro::Task<ReadResult> read(const QString &key) override
    {
        co_await pause();
        co_return ReadResult{true, m_entries.contains(key) ? std::optional<QString>(m_entries.value(key)) : std::nullopt};
    }
    QCoro::Task<bool> write(const QString &key, const QString &value) override
    {
        co_await pause();
        m_entries.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(const QString &key) override
    {
        co_await pause();
        m_entries.remove(key);
        co_return true;
    }

    QHash<QString, QString> m_entries;

private:
    QCoro::Task<void> pause()
    {
        co_await QCoro::sleepFor(m_delayMs < 0 ? std::chrono::milliseconds(std::chrono::hours(24))
                                               : std::chrono::milliseconds(m_delayMs));
    }
    int m_delayMs;
};
