/*
 * Turns a block in two eased quarter turns, moving its text across between them. ToggleAndSnap
 * must run first, because each quarter's goal is read from the rotation the block has at that
 * moment.
 */
#include "track/TurnOverBlock.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {
const Vector3 QUARTER_TURN{0.0f, 90.0f, 0.0f};
}  // namespace

void TurnOverBlock::Start() {
    _originalRotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    // Taken once, half a turn from the starting pose: where one turn ends, the next begins.
    _rotatedRotation = math::Euler(transform().eulerAngles() + Vector3(0.0f, 180.0f, 0.0f));
}

void TurnOverBlock::ToggleAndSnap(GameObject* text) {
    // Only the turn's own tweens: the wave moves the same transform at the same time.
    scene().tweens.KillTweensOf(this);
    // First turn: the flag becomes true, the block snaps to _originalRotation and, from yaw 0,
    // goes to 90 and then 180. The next starts at _rotatedRotation.
    _isRotated = !_isRotated;
    transform().SetRotation(_isRotated ? _originalRotation : _rotatedRotation);
    if (!text) return;
    Transform& t = text->transform();
    // The absolute value lets the flag alone pick the face, wherever a stopped turn left the text.
    const float z = std::abs(t.localPosition.z);
    t.localPosition.z = _isRotated ? -z : z;
    t.localRotation = _isRotated ? _originalRotation : _rotatedRotation;
}

void TurnOverBlock::MoveTextToOtherFace(GameObject& text) {
    Transform& t = text.transform();
    t.localPosition.z = -t.localPosition.z;
    t.SetLocalEulerAngles(t.localEulerAngles() + Vector3(0.0f, 180.0f, 0.0f));
}

void TurnOverBlock::TurnOver(int newHp) {
    ToggleAndSnap(textField.Get());
    _blockNewHp = newHp;
    scene()
        .tweens.DoRotate(transform(), transform().eulerAngles() + QUARTER_TURN, turnDuration / 2.0f)
        .SetEase(Ease::InExpo)
        .SetTarget(this)
        .OnComplete([this] { TurnSecondHalf(); });
}

void TurnOverBlock::TurnSecondHalf() {
    // Edge-on now: the new number changes face unseen.
    if (GameObject* text = textField.Get()) MoveTextToOtherFace(*text);
    scene()
        .tweens.DoRotate(transform(), transform().eulerAngles() + QUARTER_TURN, turnDuration / 2.0f)
        .SetEase(Ease::OutExpo)
        .SetTarget(this);
}
