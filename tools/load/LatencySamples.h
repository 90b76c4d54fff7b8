// Every latency of one request kind in a load run, in milliseconds, kept whole so the
// percentiles are exact (a minute at a few thousand requests a second is a few MB).
// Filled by one thread at a time (LoadRun merges its workers' samples under a lock).
#pragma once

#include <vector>

class LatencySamples {
public:
    void Add(double ms) {
        _ms.push_back(ms);
        _sorted = false;
    }
    void Append(const LatencySamples& other);
    std::size_t count() const { return _ms.size(); }

    // Nearest rank: the smallest sample with at least q of all samples at or below it,
    // q in [0, 1]; 0 with no samples. Percentile(1) is the maximum.
    double Percentile(double q);

private:
    std::vector<double> _ms;
    bool _sorted = true;
};
