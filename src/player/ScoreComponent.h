// The number a head, block or collectible carries, and its display: on the head the
// shown number counts to the new value over 0.5 s, elsewhere it changes at once.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Tween.h"

class TextGroupUpdater;

class ScoreComponent : public Component {
public:
    Ref<TextGroupUpdater> _textGroupUpdater;  // scene; none: the first 3D text in the children

    int GetScore() const { return _score; }
    void SetScore(int score);

private:
    int _score = 0;
    int _shown = 0;  // what the head's counting tween last wrote
    Tween _countTween;
};
