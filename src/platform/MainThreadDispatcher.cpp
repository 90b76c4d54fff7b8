#include "platform/MainThreadDispatcher.h"

namespace {
constexpr std::size_t INITIAL_CAPACITY = 64;
}

MainThreadDispatcher::MainThreadDispatcher() {
    _queue.reserve(INITIAL_CAPACITY);
    _running.reserve(INITIAL_CAPACITY);
}

void MainThreadDispatcher::Post(Action action) {
    if (!action) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _queue.push_back(std::move(action));
    _hasWork.store(true, std::memory_order_release);
}

void MainThreadDispatcher::Drain() {
    if (_draining || !_hasWork.load(std::memory_order_acquire)) return;
    {
        // Swapping keeps the lock short and leaves posters a buffer that already has
        // capacity, so neither side reallocates once the queue has reached its size.
        std::lock_guard<std::mutex> lock(_mutex);
        _queue.swap(_running);
        _hasWork.store(false, std::memory_order_relaxed);
    }
    _draining = true;
    for (Action& action : _running) action();
    _running.clear();
    _draining = false;
}

int MainThreadDispatcher::pendingCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<int>(_queue.size());
}
