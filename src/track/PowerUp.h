// Base of the boosters the head carries while a power-up lasts (armour, auto-breaker).
// The collector ends the older booster through Finish() when a new one is taken; a
// booster also ends by its own rule, at level-up and at game over.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/render/Texture.h"

class GameObject;
class GameState;
class LevelManager;
class Material;
class SpriteRenderer;

class PowerUp : public Component {
public:
    // Restores what the booster changed and removes it from the head. Safe to call more
    // than once: the removal only happens at the end of the frame.
    virtual void Finish() = 0;

    // Boosters are added to the head and removed again all through play, so their storage
    // is recycled: freed boosters are kept by size and handed out again. ReserveStorage
    // makes count of a size up front (at scene load), so even the first pick-up of a
    // kind allocates nothing. Main thread only (one store per thread).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void ReserveStorage(std::size_t size, int count);

protected:
    // The lookups both boosters make when first active; null (logged) when the scene
    // lacks the object.
    SpriteRenderer* FindBadge() const;  // the head's child 2
    GameState* FindGameState() const;   // on "GameManager"
    LevelManager* FindLevelManager() const;
    GameObject* FindChainHead() const;  // tagged "PlayerChainHead"
    // The shared material of the chain head's first mesh renderer, itself or a child.
    static Material* ChainHeadMaterial(GameObject* chainHead);
    // The badge is switched on while shown and off when cleared, since a renderer without
    // a sprite draws a plain square.
    static void ShowBadge(SpriteRenderer* badge, const std::shared_ptr<Texture>& sprite, const Color& tint);
    static void ClearBadge(SpriteRenderer* badge);
};
