// A value made ahead of time on a thread of its own: start-up work that needs neither the
// main thread nor the GL context (glyphs, sounds, painted textures, data files) runs while
// the window and the driver come up. The code that needs the value takes it, waiting if it
// is not ready yet; with nothing started it makes the value itself. Where there are no
// threads (the web build without them) Start keeps the maker and Take runs it.
#pragma once

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

template <typename T>
class Prefetch {
public:
    using Maker = std::function<T()>;

    Prefetch() = default;
    // Waits for a maker still running: it may use what the owner of this slot owns.
    ~Prefetch() { Drop(); }
    Prefetch(const Prefetch&) = delete;
    Prefetch& operator=(const Prefetch&) = delete;

    // Starts making the value; one started before and not taken is dropped first.
    void Start(Maker make) {
        Drop();
        std::future<T> future;
        try {
            future = std::async(POLICY, std::move(make));
        } catch (const std::system_error&) {
            // No thread to be had: the taker makes it, as if nothing had been started.
            return;
        }
        std::lock_guard<std::mutex> lock(_mutex);
        _future = std::move(future);
    }

    // Whether a value was started and not taken yet.
    bool pending() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _future.valid();
    }

    // The started value, once, waiting for it; none when nothing was started or it was taken.
    std::optional<T> Take() {
        std::future<T> future = Release();
        if (!future.valid()) return std::nullopt;
        return future.get();
    }

    // Forgets a value not taken yet, after its maker has finished.
    void Drop() {
        std::future<T> future = Release();
        if (future.valid() && POLICY == std::launch::async) future.wait();
    }

private:
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr std::launch POLICY = std::launch::deferred;
#else
    static constexpr std::launch POLICY = std::launch::async;
#endif

    std::future<T> Release() {
        std::lock_guard<std::mutex> lock(_mutex);
        return std::move(_future);
    }

    mutable std::mutex _mutex;
    std::future<T> _future;
};
