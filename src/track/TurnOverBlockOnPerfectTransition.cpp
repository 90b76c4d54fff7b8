#include "track/TurnOverBlockOnPerfectTransition.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "track/TurnOverBlock.h"

void TurnOverBlockOnPerfectTransition::Start() { _turnOverBlock = gameObject().GetComponent<TurnOverBlock>(); }

void TurnOverBlockOnPerfectTransition::TurnOver(bool rotateLeft) {
    TurnOverBlock* turn = _turnOverBlock.Get();
    if (!turn) return;
    // A door turn still running would finish its quarter on top of the snap; it goes
    // (the snap stops the block's own turn, keyed by the TurnOverBlock, ours as well).
    _turnTween.Kill();
    turn->ToggleAndSnap(textField.Get());
    _isRotateLeft = rotateLeft;
    Ref<TurnOverBlockOnPerfectTransition> self(this);
    _turnTween = scene()
                     .tweens.DoRotate(transform(), transform().eulerAngles() + Vector3(0.0f, QuarterTurn(), 0.0f),
                                      turnDuration * 0.5f)
                     .SetEase(Ease::InQuad)
                     .SetTarget(turn)
                     .OnComplete([self] {
                         if (TurnOverBlockOnPerfectTransition* door = self.Get()) door->SecondHalf();
                     });
}

void TurnOverBlockOnPerfectTransition::SecondHalf() {
    if (GameObject* text = textField.Get()) TurnOverBlock::MoveTextToOtherFace(*text);
    // Keyed like the block's own turn, so that its next snap stops this one too.
    _turnTween = scene()
                     .tweens.DoRotate(transform(), transform().eulerAngles() + Vector3(0.0f, QuarterTurn(), 0.0f),
                                      turnDuration * 0.5f)
                     .SetEase(Ease::OutQuad)
                     .SetTarget(_turnOverBlock.Get());
}
