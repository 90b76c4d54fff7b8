/*
 * Builds and samples piecewise cubic curves. Keys from code, from the shape helpers or from JSON
 * all pass through SetKeys, which puts them in time order, and Evaluate depends on that order for
 * its binary search. Parsing gathers keys in a local list and hands them over only once the whole
 * array has passed.
 */
#include "platform/FloatCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

// Times must not be NaN, since the comparison would then give the sort no consistent order.
// FromJson ensures this; other callers have to.
void FloatCurve::SetKeys(std::vector<Keyframe> keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    _keys = std::move(keys);
}

// The two clamps come before the search, so a single key answers for every t and the code below
// has a key on both sides.
float FloatCurve::Evaluate(float t) const {
    if (_keys.empty()) return 0.0f;
    const Keyframe& first = _keys.front();
    const Keyframe& last = _keys.back();
    // Written so that a NaN time falls to the first key rather than into a segment.
    if (!(t > first.time)) return first.value;
    if (t >= last.time) return last.value;

    // First key strictly after t; with t inside (first, last) it is neither the first nor
    // past the end, and its predecessor is strictly earlier, so dt > 0.
    const auto next = std::upper_bound(_keys.begin(), _keys.end(), t,
                                       [](float time, const Keyframe& k) { return time < k.time; });
    // Where two keys share a time the later one wins: with values 0 and 5 both at time 1, t = 1
    // finds the key after both, so k0 is the one with 5.
    const Keyframe& k0 = *(next - 1);
    const Keyframe& k1 = *next;
    // Has to come before the blend: at s = 0 the tangent weights are zero, and zero times infinity
    // would give NaN.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;

    // From (0, 0) to (2, 10) with flat tangents, t = 0.5 gives dt = 2, s = 0.25 and h01 = 0.15625,
    // so the result is 1.5625.
    const float dt = k1.time - k0.time;
    const float s = (t - k0.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt on both.
    return h00 * k0.value + h10 * k0.outTangent * dt + h01 * k1.value + h11 * k1.inTangent * dt;
}

// With both tangents equal to the slope the cubic reduces to the line: (0, 1) to (4, 3) has slope
// 0.5 and yields 1.5 at t = 1.
FloatCurve FloatCurve::Linear(float t0, float v0, float t1, float v1) {
    // Two keys at one time make a jump; a slope there would be infinite, i.e. a step.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return FloatCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

FloatCurve FloatCurve::Constant(float value) { return FloatCurve({{0.0f, value, 0.0f, 0.0f}}); }

FloatCurve FloatCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return FloatCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

namespace {

// Reads one required field of a key. Only tangents may be text; index and field serve the message
// alone, and out is written only on success.
bool ReadNumber(const nlohmann::json& key, std::size_t index, const char* field, bool tangent,
                float& out, std::string& error) {
    const std::string where = "curve key " + std::to_string(index) + ": \"" + field + "\"";
    const auto it = key.find(field);
    if (it == key.end()) {
        error = where + " is missing";
        return false;
    }
    if (tangent && it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        if (text == "inf" || text == "-inf") {
            out = text == "inf" ? std::numeric_limits<float>::infinity()
                                : -std::numeric_limits<float>::infinity();
            return true;
        }
        error = where + " must be a number, \"inf\" or \"-inf\", not \"" + text + "\"";
        return false;
    }
    if (!it->is_number()) {
        error = where + " must be a number, not " + it->type_name();
        return false;
    }
    // Read as a double first, so that the range can be checked before narrowing to float.
    const double d = it->get<double>();
    // Doubles beyond float range would quietly become infinities (steps, for tangents).
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        error = where + " must be a finite float";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

}  // namespace

bool FloatCurve::FromJson(const nlohmann::json& json, FloatCurve& out, std::string& error) {
    if (!json.is_array()) {
        error = std::string("curve must be an array of keys, not ") + json.type_name();
        return false;
    }
    if (json.empty()) {
        error = "curve has no keys";
        return false;
    }
    std::vector<Keyframe> keys;
    keys.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const nlohmann::json& item = json[i];
        if (!item.is_object()) {
            error = "curve key " + std::to_string(i) + " must be an object, not " + item.type_name();
            return false;
        }
        Keyframe k;
        if (!ReadNumber(item, i, "time", false, k.time, error) ||
            !ReadNumber(item, i, "value", false, k.value, error) ||
            !ReadNumber(item, i, "inTangent", true, k.inTangent, error) ||
            !ReadNumber(item, i, "outTangent", true, k.outTangent, error)) {
            return false;
        }
        // Compared after narrowing, so two times that differ as doubles but round to the same
        // float are refused too. Times 0, 1, 1 fail at key 2, although SetKeys itself would accept
        // them.
        if (!keys.empty() && !(k.time > keys.back().time)) {
            error = "curve key " + std::to_string(i) + ": \"time\" " + std::to_string(k.time) +
                    " does not come after the previous key's " + std::to_string(keys.back().time);
            return false;
        }
        keys.push_back(k);
    }
    out.SetKeys(std::move(keys));
    return true;
}
