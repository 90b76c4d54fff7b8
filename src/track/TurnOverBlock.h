// A half turn of a block about its vertical axis to show a new number; the number's
// text changes face when the block is edge-on. Its rest orientations and turn state are
// shared with the perfect transition's door turn on the same block.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class GameObject;

class TurnOverBlock : public Component {
public:
    float turnDuration = 0.4f;  // scene, seconds
    Ref<GameObject> textField;  // scene: the number's text object

    // Shared with TurnOverBlockOnPerfectTransition.
    bool _isRotated = false;
    Quaternion _originalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Quaternion _rotatedRotation{1.0f, 0.0f, 0.0f, 0.0f};

    void Start() override;
    void TurnOver(int newHp);

    // Stops a running half-turn (the tweens whose target is this component: a door turn
    // should target its tweens the same way), toggles _isRotated and snaps the block and
    // the text (may be null) to the start of a turn.
    void ToggleAndSnap(GameObject* text);
    // Moves the text to the block's other face.
    static void MoveTextToOtherFace(GameObject& text);

private:
    void TurnSecondHalf();

    int _blockNewHp = 0;
};
