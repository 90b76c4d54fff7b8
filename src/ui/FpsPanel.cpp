#include "ui/FpsPanel.h"

#if PELMORA_DEVELOPMENT_BUILD

#include <algorithm>
#include <cstdio>

#include "platform/FrameRenderer.h"
#include "platform/HeapAllocations.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"

void FpsPanel::OnEnable() {
    // The time the panel was hidden is no frame of its own.
    _measuring = false;
    _smoothedFrame = 0.0f;
    _peakAllocations = 0;
    _sinceRefresh = REFRESH_INTERVAL;  // write at the first measured frame
}

void FpsPanel::Update() {
    const float dt = scene().time.unscaledDeltaTime;
    const long total = HeapAllocations::Total();
    if (!_measuring) {
        _measuring = true;
        _previousTotal = total;
        _smoothedFrame = dt;
        return;
    }
    _lastAllocations = total - _previousTotal;
    _previousTotal = total;
    _peakAllocations = std::max(_peakAllocations, _lastAllocations);
    _smoothedFrame += (dt - _smoothedFrame) * SMOOTHING;
    _sinceRefresh += dt;
    if (_sinceRefresh < REFRESH_INTERVAL) return;
    _sinceRefresh = 0.0f;
    Refresh();
    _peakAllocations = 0;
}

void FpsPanel::Refresh() {
    Label* out = label.Get();
    if (!out) return;
    const IFrameRenderer* renderer = scene().renderer;
    const IFrameRenderer::FrameCounts counts = renderer ? renderer->lastFrameCounts() : IFrameRenderer::FrameCounts{};
    const float ms = _smoothedFrame * 1000.0f;
    const float fps = _smoothedFrame > 0.0f ? 1.0f / _smoothedFrame : 0.0f;
    // A fixed buffer: the label keeps its storage, so a steady panel allocates nothing.
    char text[192];
    std::snprintf(text, sizeof text, "%.1f ms  %.0f fps\ndraws %d  drawn %d\nobjects %d\nallocs/frame %ld (peak %ld)", ms,
                  fps, counts.drawCalls, counts.objectsDrawn, scene().objectCount(), _lastAllocations, _peakAllocations);
    out->SetText(text);
}

#endif  // PELMORA_DEVELOPMENT_BUILD
