// The armour booster, added to the head by BoosterCollector while it lasts: the next
// armorHp block hits are free (PlayerLiveCalculator calls HitArmor on each). Shows its
// badge on the head's child 2 sprite; ends when used up, at level-up and at game over.
#pragma once

#include <memory>

#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/render/Texture.h"
#include "track/PowerUp.h"

class GameObject;
class GameState;
class LevelManager;
class SoundManager;
class SpriteRenderer;

class ArmorComponent : public PowerUp {
public:
    std::shared_ptr<Texture> armorSprite;
    Ref<SoundManager> soundManager;
    int armorHp = 5;  // overwritten by the collector

    void Start() override;

    // One block hit taken; the last point ends the armour (that hit is still free).
    void HitArmor();
    void Finish() override;
    void FinishBooster(int newLevelIndex);


private:
    void Unsubscribe();

    int _currentArmorHp = 0;
    Ref<GameObject> _head;  // tagged "PlayerChainHead"
    Color _oldColor = Color::White();
    Ref<GameState> _gameState;
    Ref<LevelManager> _levelManager;
    Ref<SpriteRenderer> _spriteRenderer;
    EventHandle _gameOverHandle;
    EventHandle _levelUpHandle;
    bool _isSetUp = false;
    bool _isFinished = false;
};
