// A float curve made of key frames with in and out tangents, as the scene stores them for
// speed curves and wave profiles: cubic Hermite between keys, clamped outside. Game
// components own their curves by value and evaluate them every frame.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes in value per unit of time on either side of the key. An infinite tangent on
    // either side of a segment turns it into a step that holds the earlier key's value.
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class FloatCurve {
public:
    FloatCurve() = default;
    explicit FloatCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

    // Sorts by time; keys with equal times keep their order (a jump at that time).
    void SetKeys(std::vector<Keyframe> keys);
    const std::vector<Keyframe>& keys() const { return _keys; }

    // No keys: 0; before the first key its value, after the last key its value.
    // Does not allocate.
    float Evaluate(float t) const;

    // A straight line through both points (tangents = slope), clamped outside them.
    static FloatCurve Linear(float t0, float v0, float t1, float v1);
    static FloatCurve Constant(float value);
    // Flat at both ends (zero tangents): smoothstep from v0 to v1.
    static FloatCurve EaseInOut(float t0, float v0, float t1, float v1);

    // Reads an array of {"time", "value", "inTangent", "outTangent"} objects; every field
    // is required, times must be finite and strictly increasing, values finite. A tangent
    // is a finite number or the text "inf" / "-inf" (a step, which JSON has no number
    // for). On failure returns false, sets error to a message naming the key and field,
    // and leaves out untouched.
    static bool FromJson(const nlohmann::json& json, FloatCurve& out, std::string& error);

private:
    std::vector<Keyframe> _keys;
};
