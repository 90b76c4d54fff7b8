// The development builds' frame-rate panel: smoothed frame time (ms and fps), the draw
// calls and objects the renderer drew last frame, the scene's object count and the heap
// allocations per frame, written into one label a few times a second without
// allocating. StatisticsUI shows and hides its object.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class Label;

class FpsPanel : public Component {
public:
    static constexpr float REFRESH_INTERVAL = 0.25f;  // unscaled seconds between label writes
    static constexpr float SMOOTHING = 0.1f;           // weight of the newest frame time

    Ref<Label> label;  // may be none: the panel then only measures

    float smoothedFrameSeconds() const { return _smoothedFrame; }
    long lastFrameAllocations() const { return _lastAllocations; }

    void OnEnable() override;
    void Update() override;

private:
    void Refresh();

    float _smoothedFrame = 0.0f;
    float _sinceRefresh = 0.0f;
    long _previousTotal = 0;
    long _lastAllocations = 0;
    long _peakAllocations = 0;  // since the last label write
    bool _measuring = false;   // false until a frame after OnEnable has been seen
};
