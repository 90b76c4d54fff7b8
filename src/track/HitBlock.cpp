/*
 * Subscribes one block to the player's hit event and passes a single hit on. SetupBlockHit arms it
 * by listening to the handler; OnBlockHit disarms it, asks the controller for speed and side, and
 * fires onBlockHit through DispatchOnBlockHit.
 */
#include "track/HitBlock.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "player/PlayerController.h"
#include "track/PerfectTransitionHandler.h"

void HitBlock::Start() { FindPlayer(); }

void HitBlock::FindPlayer() {
    GameObject* player = scene().FindWithTag("Player");
    if (!player) {
        Log::Error("HitBlock on '%s': no object tagged Player; the block is never hit", gameObject().name.c_str());
        return;
    }
    _playerController = player->GetComponent<PlayerController>();
    _perfectTransitionHandler = player->GetComponent<PerfectTransitionHandler>();
}

void HitBlock::SetupBlockHit() {
    // The handler may arm a block made after the head started.
    if (!_perfectTransitionHandler) FindPlayer();
    PerfectTransitionHandler* handler = _perfectTransitionHandler.Get();
    if (!handler || _hitHandle) return;
    _hitHandle = Listen(handler->OnPlayerHitBlock, &HitBlock::OnBlockHit);
}

void HitBlock::OnBlockHit() {
    // Leaving the event first makes the hit fire once; the cleared handle lets SetupBlockHit arm
    // the block again.
    if (PerfectTransitionHandler* handler = _perfectTransitionHandler.Get()) handler->OnPlayerHitBlock.Unsubscribe(_hitHandle);
    _hitHandle = {};

    float speed = 0.0f;
    bool isLeft = false;
    if (PlayerController* controller = _playerController.Get()) {
        // Speed and side are read before the controller handles the hit, so listeners get the
        // values from before it; without a controller they get 0 and false.
        speed = controller->GetPlayerSpeedAlongCurve();
        isLeft = controller->isLeft;
        controller->OnBlockHit();
    }
    DispatchOnBlockHit(speed, isLeft);
}

void HitBlock::DispatchOnBlockHit(float speed, bool isLeft) { onBlockHit.Invoke(speed, gameObject(), isLeft); }
