// On every block: armed by the perfect-transition check for the one block the coming
// lane change will hit, it fires once when the head reaches the hit point and tells
// the wave (onBlockHit).
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class GameObject;
class PerfectTransitionHandler;
class PlayerController;

class HitBlock : public Component {
public:
    Event<float, GameObject&, bool> onBlockHit;  // head speed along its curve, this block, head's isLeft

    void Start() override;
    // Arms the block for the handler's next OnPlayerHitBlock; arming an armed block
    // changes nothing.
    void SetupBlockHit();
    void OnBlockHit();
    void DispatchOnBlockHit(float speed, bool isLeft);

private:
    void FindPlayer();

    Ref<PlayerController> _playerController;
    Ref<PerfectTransitionHandler> _perfectTransitionHandler;
    EventHandle _hitHandle;  // set while armed
};
