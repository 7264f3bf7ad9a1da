/*
 * Tracks one load at a time by generation number. begin bumps the generation and marks Loading,
 * and finish or fail act only when they carry the current generation, so a slower older load
 * cannot overwrite a newer one. reset bumps it too, dropping every load in flight.
 */
#include "load_state.h"

#include "failure.h"

#include <QPointer>

LoadState::LoadState(QObject *parent)
    : QObject(parent)
{
}

void LoadState::load(Fetcher fetch)
{
    run(std::move(fetch), begin());
}

QCoro::Task<void> LoadState::run(Fetcher fetch, int generation)
{
    // The QPointer lets the coroutine see that the object was destroyed while it awaited, so it
    // touches no member then.
    QPointer<LoadState> self(this);
    try {
        QCoro::Task<QVariant> request = fetch();
        QVariant value = co_await std::move(request);
        if (self)
            finish(generation, value);
    } catch (const Failure &f) {
        if (self)
            fail(generation, f.printable());
    } catch (const std::exception &e) {
        if (self)
            fail(generation, asFailure(e).printable());
    }
}

int LoadState::begin()
{
    m_status = Loading;
    m_error.clear();
    Q_EMIT changed();
    // Example: with load 3 in flight, a new load gets 4; when 3 returns, finish(3) returns false
    // and changes nothing.
    return ++m_generation;
}

bool LoadState::finish(int generation, const QVariant &value)
{
    if (generation != m_generation)
        return false;
    m_status = Done;
    m_value = value;
    m_error.clear();
    Q_EMIT changed();
    Q_EMIT settled();
    return true;
}

bool LoadState::fail(int generation, const QString &printable)
{
    if (generation != m_generation)
        return false;
    m_status = Failed;
    m_error = printable;
    Q_EMIT changed();
    Q_EMIT settled();
    return true;
}

void LoadState::reset()
{
    ++m_generation;
    m_status = Idle;
    m_value.clear();
    m_error.clear();
    Q_EMIT changed();
}
