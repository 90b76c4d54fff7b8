#include "ui/SecondChanceManager.h"

#include "flow/GameState.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"

bool SecondChanceManager::isPlayerOutsideCameraView = false;

void SecondChanceManager::Start() {
    if (GameState* gs = gameState.Get()) _requestHandle = gs->OnRequestGameOverEvent.Subscribe(this, &SecondChanceManager::OnRequestGameOver);
}

void SecondChanceManager::OnDestroy() {
    if (GameState* gs = gameState.Get()) gs->OnRequestGameOverEvent.Unsubscribe(_requestHandle);
}

void SecondChanceManager::OnRequestGameOver() { GameOver(); }

void SecondChanceManager::GameOver() {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, isPlayerOutsideCameraView ? MainFuncEnv::ACTION_DEATH_QUIT
                                                                                    : MainFuncEnv::ACTION_DEATH_HIT);
    isLevelUp = false;
    if (GameState* gs = gameState.Get()) gs->currentState(GameState::State::GameOver);
}
