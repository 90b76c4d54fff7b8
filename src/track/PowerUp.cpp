/*
 * Gives boosters recycled storage and the lookups and badge handling they share. Freed memory goes
 * onto a per-thread shelf for its exact size, and the next booster of that size takes it from
 * there; the heap serves only when no such block is free. The Find methods log what the scene
 * lacks and return null, which ChainHeadMaterial, ShowBadge and ClearBadge accept, so a booster
 * can pass their results on unchecked.
 */
#include "track/PowerUp.h"

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"

namespace {

// Free blocks by exact size: there are two kinds of booster, so a short list.
class BoosterStorage {
public:
    void* Take(std::size_t size) {
        for (Shelf& shelf : _shelves) {
            if (shelf.size == size && shelf.free) {
                Block* b = shelf.free;
                shelf.free = b->next;
                return b;
            }
        }
        return ::operator new(size);
    }
    // A shelf is claimed by the first size given to it and keeps that size for good; size 0 marks
    // one still unclaimed. With four sizes held, a block of a fifth goes back to the heap.
    void Give(void* p, std::size_t size) noexcept {
        for (Shelf& shelf : _shelves) {
            if (shelf.size == size || shelf.size == 0) {
                shelf.size = size;
                auto* b = static_cast<Block*>(p);
                b->next = shelf.free;
                shelf.free = b;
                return;
            }
        }
        ::operator delete(p);
    }
    // Frees what lies on the shelves when the thread ends; boosters still alive are not on them.
    ~BoosterStorage() {
        for (Shelf& shelf : _shelves) {
            while (Block* b = shelf.free) {
                shelf.free = b->next;
                ::operator delete(b);
            }
        }
    }

private:
    // The link is written into the freed memory itself, so a stored block must be at least as
    // large as a pointer.
    struct Block {
        Block* next;
    };
    struct Shelf {
        std::size_t size = 0;
        Block* free = nullptr;
    };
    Shelf _shelves[4];
};

BoosterStorage& Storage() {
    thread_local BoosterStorage storage;
    return storage;
}

}  // namespace

void* PowerUp::operator new(std::size_t size) { return Storage().Take(size); }

void PowerUp::operator delete(void* p, std::size_t size) noexcept { Storage().Give(p, size); }

// Each pass puts a fresh heap block straight on the shelf: a count of 2 leaves two free blocks,
// and a third booster alive at once would allocate.
void PowerUp::ReserveStorage(std::size_t size, int count) {
    for (int i = 0; i < count; ++i) Storage().Give(::operator new(size), size);
}

namespace {
constexpr int BADGE_CHILD = 2;
}  // namespace

SpriteRenderer* PowerUp::FindBadge() const {
    const Transform& t = transform();
    SpriteRenderer* badge = nullptr;
    // The index counts from 0, so the object needs at least three children.
    if (t.childCount() > BADGE_CHILD) badge = t.GetChild(BADGE_CHILD)->gameObject().GetComponent<SpriteRenderer>();
    if (!badge) {
        Log::Error("PowerUp on '%s': no sprite renderer on child %d; no badge shown", gameObject().name.c_str(), BADGE_CHILD);
    }
    return badge;
}

GameState* PowerUp::FindGameState() const {
    GameObject* gm = scene().Find("GameManager");
    GameState* state = gm ? gm->GetComponent<GameState>() : nullptr;
    if (!state) Log::Error("PowerUp: no GameState on an object named GameManager; game over does not end the booster");
    return state;
}

LevelManager* PowerUp::FindLevelManager() const {
    GameObject* lm = scene().Find("LevelManager");
    LevelManager* manager = lm ? lm->GetComponent<LevelManager>() : nullptr;
    if (!manager) Log::Error("PowerUp: no LevelManager on an object named LevelManager; level-up does not end the booster");
    return manager;
}

GameObject* PowerUp::FindChainHead() const {
    GameObject* head = scene().FindWithTag("PlayerChainHead");
    if (!head) Log::Error("PowerUp: no object tagged PlayerChainHead; its colour is not kept");
    return head;
}

Material* PowerUp::ChainHeadMaterial(GameObject* chainHead) {
    if (!chainHead) return nullptr;
    const MeshRenderer* r = chainHead->GetComponentInChildren<MeshRenderer>();
    // The pointer is borrowed from the renderer's shared pointer and does not keep the material
    // alive.
    return r ? r->sharedMaterial.get() : nullptr;
}

void PowerUp::ShowBadge(SpriteRenderer* badge, const std::shared_ptr<Texture>& sprite, const Color& tint) {
    if (!badge) return;
    badge->sprite = sprite;
    badge->color = tint;
    badge->SetEnabled(true);
}

void PowerUp::ClearBadge(SpriteRenderer* badge) {
    if (!badge) return;
    badge->sprite = nullptr;
    badge->color = Color::White();
    // Without a sprite the renderer would draw a plain square.
    badge->SetEnabled(false);
}
