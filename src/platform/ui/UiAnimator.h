// Named UI animations: a panel registers short clips ("Show", "Hide") of alpha, position
// and scale curves and fires them by name with SetTrigger; menus play them on unscaled
// time so they still move while the game is paused. Talks to the object's CanvasGroup
// (alpha) and RectTransform (position, scale).
#pragma once

#include <string_view>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/FloatCurve.h"
#include "platform/MathTypes.h"

class UiAnimator : public Component {
public:
    static constexpr int MAX_CLIPS = 8;
    static constexpr int MAX_TRACKS = 4;
    static constexpr int MAX_NAME = 24;  // bytes, including the terminator

    enum class Property {
        Alpha,      // CanvasGroup::alpha (a group is added when missing)
        PositionX,  // added to the anchoredPosition held before the first trigger
        PositionY,
        Scale,      // multiplies the sizeDelta held before the first trigger
    };

    // true: clips advance on Time::unscaledDeltaTime, ignoring timeScale.
    bool useUnscaledTime = true;
    // Raised once when a clip reaches its end (not when another trigger cuts it short),
    // with the clip's name; it may set another trigger.
    Event<std::string_view> onFinished;

    // Setup, not per frame (curves allocate). False, with a log line, when the table is
    // full, the name is empty or too long, or the duration is not positive.
    bool AddClip(std::string_view name, float duration);
    // A curve over the clip's time in seconds. False (logged) for an unknown clip or a
    // full one.
    bool AddTrack(std::string_view clip, Property property, FloatCurve curve);

    // Plays the named clip from its start, applying its first values at once; a clip
    // already playing is cut off. False (logged) for an unknown name.
    bool SetTrigger(std::string_view name);
    bool isPlaying() const { return _playing >= 0; }
    // The playing clip's name, or empty.
    std::string_view playing() const;
    float clipTime() const { return _time; }

    void Update() override;

private:
    struct Track {
        Property property = Property::Alpha;
        FloatCurve curve;
    };
    struct Clip {
        char name[MAX_NAME] = {};
        float duration = 0.0f;
        int trackCount = 0;
        Track tracks[MAX_TRACKS];
    };

    int Find(std::string_view name) const;
    void Apply(const Clip& clip, float t);

    Clip _clips[MAX_CLIPS];
    int _clipCount = 0;
    int _playing = -1;
    float _time = 0.0f;
    bool _baseTaken = false;
    Vector2 _basePosition{0.0f, 0.0f};
    Vector2 _baseSize{0.0f, 0.0f};
};
