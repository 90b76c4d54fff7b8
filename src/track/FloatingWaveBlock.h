// The sway of a block's content, one step a frame (not scaled by frame time), still
// while the game is paused. Chained by phase along the line into a travelling wave.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"

class FloatingWaveBlock : public Component {
public:
    int blockIndex = 0;  // the block's creation index
    float slopingAmount = 0.5f;
    float speedInDegrees = 7.0f;
    float waveAngle = 50.0f;  // degrees: phase step to the next block

    void Update() override;
    // (yaw, pitch, roll, alpha - waveAngle): what the next block in the line starts from.
    Vector4 GetNextRotation() const;
    // yaw, pitch, roll to 0 and alpha to phase.w.
    void SetRotation(const Vector4& phase);

    float alpha() const { return _alpha; }

private:
    float _yaw = 0.0f, _pitch = 0.0f, _roll = 0.0f, _alpha = 0.0f;
};
