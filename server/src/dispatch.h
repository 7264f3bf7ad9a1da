#pragma once
// The threads one outbound channel sends on.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mirelune {

// Runs a channel's sends on at most `limit` threads, started as the work needs them and kept for the
// next batch, so that a slow carrier is waited on `limit` times at once rather than once per send.
class SendPool {
public:
    explicit SendPool(int limit) : limit_(limit < 1 ? 1 : limit) {}
    ~SendPool();
    SendPool(const SendPool &) = delete;
    SendPool &operator=(const SendPool &) = delete;

    // `job` must not throw.
    void post(std::function<void()> job);

private:
    void work();

    const int limit_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace mirelune
