// Named UI animations played by trigger on scaled or unscaled time.
#include "platform/ui/UiAnimator.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

int UiAnimator::Find(std::string_view name) const {
    for (int i = 0; i < _clipCount; ++i) {
        if (name == _clips[i].name) return i;
    }
    return -1;
}

std::string_view UiAnimator::playing() const { return _playing >= 0 ? _clips[_playing].name : ""; }

bool UiAnimator::AddClip(std::string_view name, float duration) {
    // A terminated copy for the log's %s, since a string_view need not end in a zero.
    const std::string n(name);
    // Written as a negation so that a NaN duration fails too. A name must be shorter than MAX_NAME
    // to leave room for its terminator.
    if (name.empty() || name.size() >= MAX_NAME || !(duration > 0.0f)) {
        Log::Error("UiAnimator: bad clip '%s' (%.3f s)", n.c_str(), static_cast<double>(duration));
        return false;
    }
    if (_clipCount >= MAX_CLIPS || Find(name) >= 0) {
        Log::Error("UiAnimator: cannot add clip '%s' (table full or name taken)", n.c_str());
        return false;
    }
    Clip& c = _clips[_clipCount++];
    std::memcpy(c.name, name.data(), name.size());
    c.name[name.size()] = '\0';
    c.duration = duration;
    c.trackCount = 0;
    return true;
}

bool UiAnimator::AddTrack(std::string_view clip, Property property, FloatCurve curve) {
    const int i = Find(clip);
    if (i < 0 || _clips[i].trackCount >= MAX_TRACKS) {
        Log::Error("UiAnimator: cannot add a track to clip '%s'", std::string(clip).c_str());
        return false;
    }
    // Apply skips alpha when there is no group, so one is added along with the track.
    if (property == Property::Alpha && !gameObject().GetComponent<CanvasGroup>()) {
        gameObject().AddComponent<CanvasGroup>();
    }
    Clip& c = _clips[i];
    c.tracks[c.trackCount].property = property;
    c.tracks[c.trackCount].curve = std::move(curve);
    ++c.trackCount;
    return true;
}

bool UiAnimator::SetTrigger(std::string_view name) {
    const int i = Find(name);
    if (i < 0) {
        Log::Error("UiAnimator: no clip '%s'", std::string(name).c_str());
        return false;
    }
    // The resting place is taken once, at the first trigger. Taken again in mid-clip, a base x of
    // 100 shifted by 20 would become 120, and the element would creep with each trigger.
    if (!_baseTaken) {
        if (const RectTransform* rt = gameObject().GetComponent<RectTransform>()) {
            _basePosition = rt->anchoredPosition;
            _baseSize = rt->sizeDelta;
        }
        _baseTaken = true;
    }
    // Replaces a clip still running, which then raises no onFinished.
    _playing = i;
    _time = 0.0f;
    // The first pose is set at once, without waiting for the next Update.
    Apply(_clips[i], 0.0f);
    return true;
}

void UiAnimator::Apply(const Clip& clip, float t) {
    RectTransform* rt = gameObject().GetComponent<RectTransform>();
    CanvasGroup* group = gameObject().GetComponent<CanvasGroup>();
    for (int k = 0; k < clip.trackCount; ++k) {
        const float v = clip.tracks[k].curve.Evaluate(t);
        switch (clip.tracks[k].property) {
            case Property::Alpha:
                // A curve may overshoot; alpha is held to 0..1.
                if (group) group->alpha = std::clamp(v, 0.0f, 1.0f);
                break;
            case Property::PositionX:
                if (rt) rt->anchoredPosition.x = _basePosition.x + v;
                break;
            case Property::PositionY:
                if (rt) rt->anchoredPosition.y = _basePosition.y + v;
                break;
            case Property::Scale:
                // Multiplies sizeDelta, not the Transform's scale: a base of 200 by 100 at 0.5
                // becomes 100 by 50. With stretched anchors only the part beyond their span
                // changes.
                if (rt) rt->sizeDelta = _baseSize * v;
                break;
        }
    }
}

void UiAnimator::Update() {
    if (_playing < 0) return;
    const Time& time = scene().time;
    _time += useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime;
    const Clip& clip = _clips[_playing];
    // The last step lands exactly on the end: at 0.52 s a clip of 0.5 s is evaluated at 0.5.
    const float t = std::min(_time, clip.duration);
    Apply(clip, t);
    if (_time < clip.duration) return;
    const int finished = _playing;
    // Cleared before the event, so that a listener may call SetTrigger for the next clip without
    // it being wiped afterwards; the saved index still finds the finished name.
    _playing = -1;
    _time = clip.duration;
    onFinished.Invoke(std::string_view(_clips[finished].name));
}
