// The hub of a run: one of three states and an event each time a state is set, plus
// the request that a death be judged. Lives on the object tagged "GameManager"; most
// components read it every frame or listen to its events.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"

class GameState : public Component {
public:
    enum class State { InGame = 0, Idle = 1, GameOver = 2 };

    // Scene-configurable: the scene may subscribe listeners of its own.
    Event<> OnGameStartedEvent;
    Event<> OnGameIdleEvent;
    Event<> OnGameOverEvent;
    Event<> OnRequestGameOverEvent;

    State currentState() const { return _currentStateInternal; }
    // Stores the state, then raises its event; setting the stored state raises it again.
    void currentState(State state);

    bool IsInGame() const { return _currentStateInternal == State::InGame; }
    bool IsGameIdle() const { return _currentStateInternal == State::Idle; }
    bool IsGameOver() const { return _currentStateInternal == State::GameOver; }

    // Announces a death still to be judged; the state does not change. No guard: each
    // caller requests at most once on its own.
    void RequestGameOver();

    void Awake() override;

private:
    State _currentStateInternal = State::Idle;
};
