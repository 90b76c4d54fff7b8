// A value read from the database that requests share for a short time: once it is older
// than its lifetime, the next caller fetches it again (one fetch at a time, without the
// lock, the others keep the copy meanwhile). A failed fetch keeps the last good copy and is
// logged once until a fetch succeeds. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Log.h"

template <typename T>
class ShortCache {
public:
    using Clock = std::chrono::steady_clock;
    using Ptr = std::shared_ptr<const T>;

    // what names the value in log lines ("remote config", "ad inventory").
    ShortCache(std::string what, std::chrono::milliseconds lifetime) : _what(std::move(what)), _lifetime(lifetime) {}

    // The copy in force, after fetch(T& out, std::string& error) -> bool when it is due;
    // null only while no fetch has ever succeeded.
    template <typename Fetch>
    Ptr Get(Fetch&& fetch) {
        std::uint64_t generation = 0;
        {
            std::unique_lock<std::mutex> guard(_lock);
            if (_fetching) {
                // Only the very first fetch makes the others wait: they have nothing to serve.
                if (!_value) _fetched.wait(guard, [this] { return !_fetching; });
                return _value;
            }
            if (_value && Clock::now() < _expires) return _value;
            _fetching = true;
            generation = _generation;
        }
        T fresh{};
        std::string error;
        const bool ok = fetch(fresh, error);
        std::lock_guard<std::mutex> guard(_lock);
        _fetching = false;
        // A Put or Expire meanwhile is newer than what this fetch saw, and keeps its say.
        const bool current = generation == _generation;
        if (current) _expires = Clock::now() + _lifetime;
        if (ok) {
            if (_failing) Log::Info("pelmora-server: the %s is read from the database again", _what.c_str());
            _failing = false;
            if (current) _value = std::make_shared<const T>(std::move(fresh));
        } else if (!_failing) {
            _failing = true;
            Log::Error("pelmora-server: cannot read the %s from the database (%s); serving the last good copy",
                       _what.c_str(), error.c_str());
        }
        _fetched.notify_all();
        return _value;
    }

    // A copy known to be current (this replica just stored it), in force at once.
    void Put(T value) {
        std::lock_guard<std::mutex> guard(_lock);
        _value = std::make_shared<const T>(std::move(value));
        _expires = Clock::now() + _lifetime;
        ++_generation;
    }
    // The next Get fetches.
    void Expire() {
        std::lock_guard<std::mutex> guard(_lock);
        _expires = Clock::time_point{};
        ++_generation;
    }

private:
    const std::string _what;
    const std::chrono::milliseconds _lifetime;
    std::mutex _lock;
    std::condition_variable _fetched;
    Ptr _value;
    Clock::time_point _expires{};
    bool _fetching = false;
    bool _failing = false;
    std::uint64_t _generation = 0;
};
