#include "track/ArmorComponent.h"

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"

namespace {
constexpr Color ARMOR_TINT{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
}  // namespace

void ArmorComponent::Start() {
    // Ended before it was ever active (a second pick-up in the same frame): nothing to set up.
    if (_isFinished) return;
    _spriteRenderer = FindBadge();
    ShowBadge(_spriteRenderer.Get(), armorSprite, ARMOR_TINT);
    _gameState = FindGameState();
    _levelManager = FindLevelManager();
    // A hit in the frame of the pick-up, before this set-up, has already used a point.
    _currentArmorHp += armorHp;
    _head = FindChainHead();
    if (const Material* m = ChainHeadMaterial(_head.Get())) _oldColor = m->color;
    if (GameState* state = _gameState.Get()) {
        _gameOverHandle = Listen(state->OnGameOverEvent, &ArmorComponent::Finish);
    }
    if (LevelManager* levels = _levelManager.Get()) {
        _levelUpHandle = Listen(levels->LevelUpEvent, &ArmorComponent::FinishBooster);
    }
    _isSetUp = true;
    if (_currentArmorHp <= 0) Finish();
}

void ArmorComponent::HitArmor() {
    _currentArmorHp -= 1;
    if (_isSetUp && _currentArmorHp <= 0) Finish();
}

void ArmorComponent::Finish() {
    // Game over and level-up may both land in one frame, and the removal waits for its end.
    if (_isFinished) return;
    _isFinished = true;
    if (_isSetUp) {
        if (Material* m = ChainHeadMaterial(_head.Get())) m->color = _oldColor;
        Unsubscribe();
        ClearBadge(_spriteRenderer.Get());
    }
    scene().Destroy(*this);
}

void ArmorComponent::FinishBooster(int /*newLevelIndex*/) { Finish(); }

void ArmorComponent::Unsubscribe() {
    if (GameState* state = _gameState.Get()) state->OnGameOverEvent.Unsubscribe(_gameOverHandle);
    if (LevelManager* levels = _levelManager.Get()) levels->LevelUpEvent.Unsubscribe(_levelUpHandle);
    _gameOverHandle = {};
    _levelUpHandle = {};
}
