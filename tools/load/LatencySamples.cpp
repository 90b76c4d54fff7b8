/*
 * Pools latency samples and answers percentile queries, sorting lazily: merging clears the sorted
 * flag and the next query sorts once.
 */
#include "LatencySamples.h"

#include <algorithm>
#include <cmath>

void LatencySamples::Append(const LatencySamples& other) {
    _ms.insert(_ms.end(), other._ms.begin(), other._ms.end());
    _sorted = _ms.empty();
}

double LatencySamples::Percentile(double q) {
    if (_ms.empty()) return 0;
    if (!_sorted) {
        std::sort(_ms.begin(), _ms.end());
        _sorted = true;
    }
    q = std::clamp(q, 0.0, 1.0);
    // Five samples at q 0.5: rank 3, index 2.
    const double rank = std::ceil(q * static_cast<double>(_ms.size()));
    const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    return _ms[std::min(index, _ms.size() - 1)];
}
