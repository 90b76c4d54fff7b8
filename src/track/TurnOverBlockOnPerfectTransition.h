// The door turn of a block beside the gap of a perfect transition: a half turn toward
// the side the head went, sharing its turn state with the block's TurnOverBlock.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Tween.h"

class GameObject;
class TurnOverBlock;

class TurnOverBlockOnPerfectTransition : public Component {
public:
    float turnDuration = 0.4f;  // scene, seconds
    Ref<GameObject> textField;  // scene: the number's text object

    void Start() override;
    void TurnOver(bool rotateLeft);

private:
    void SecondHalf();
    float QuarterTurn() const { return _isRotateLeft ? -90.0f : 90.0f; }

    bool _isRotateLeft = false;
    Ref<TurnOverBlock> _turnOverBlock;
    Tween _turnTween;  // ours only: the wave moves the same transform meanwhile
};
