/*
 * Stores the new state before raising its event, so listeners find it already set; a game-over
 * request leaves the state unchanged.
 */
#include "flow/GameState.h"

void GameState::currentState(State state) {
    _currentStateInternal = state;
    switch (state) {
        case State::InGame: OnGameStartedEvent.Invoke(); break;
        case State::Idle: OnGameIdleEvent.Invoke(); break;
        case State::GameOver: OnGameOverEvent.Invoke(); break;
    }
}

void GameState::RequestGameOver() { OnRequestGameOverEvent.Invoke(); }

void GameState::Awake() { currentState(State::Idle); }
