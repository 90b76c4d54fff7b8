/*
 * Turns the first touch by an object tagged Player into a game-over request, switching its own box
 * off before it looks for the game state.
 */
#include "track/PlayerHitObstacle.h"

#include "flow/GameState.h"
#include "platform/BoxCollider2D.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "ui/SecondChanceManager.h"

void PlayerHitObstacle::OnTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    // One death per obstacle: the head may still be inside it next step.
    if (BoxCollider2D* box = gameObject().GetComponent<BoxCollider2D>()) box->SetEnabled(false);
    GameObject* gm = scene().FindWithTag("GameManager");
    GameState* state = gm ? gm->GetComponent<GameState>() : nullptr;
    if (!state) {
        Log::Error("PlayerHitObstacle: no GameState on an object tagged GameManager; the hit is ignored");
        return;
    }
    // Written before the request, so that code run by the request already reads a hit.
    SecondChanceManager::isPlayerOutsideCameraView = false;
    state->RequestGameOver();
}
