// A skin record: what the snake and the pick-ups wear and the challenge that unlocks it.
// One per shop entry; the catalogue (assets/skins.json) fills them. Copied by value into
// the listeners of OnSelectSkin, so it holds its looks by shared pointer.
#pragma once

#include <limits>
#include <memory>
#include <string>

#include "platform/MathTypes.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

struct ChallengeItem {
    int id = 0;                   // the shop entry's name, "1" the default skin
    std::string name;             // shown in the shop
    std::string itemDescription;  // the challenge's text in the progress and completion popups
    std::shared_ptr<Texture> challengeIcon;  // the skin's icon (popups, unlock animation, shop)
    std::shared_ptr<Material> material;      // head, every body segment and the pick-ups
    std::shared_ptr<Material> headMaterial;  // the head's own look; null: material
    // maxValue of a skin won only by videos: no counter ever reaches it.
    static constexpr int VIDEOS_ONLY_GOAL = std::numeric_limits<int>::max();

    int maxValue = 0;             // the challenge's goal
    int watchAdCounter = 0;       // rewarded videos that unlock it instead; 0: never by videos
    bool isUnlockedByDefault = false;
    Vector3 playerRotation{0.0f, 0.0f, 90.0f};       // degrees, the head's mesh
    Vector3 playerBodyRotation{0.0f, 0.0f, 0.0f};    // degrees, each segment's mesh
    Vector3 collectibleRotation{180.0f, 0.0f, 0.0f}; // degrees, a pick-up's mesh
    Color collectibleBaseColor{0.1868993f, 0.288727f, 0.5283019f, 1.0f};
    Color collectibleTextColor{0.1868993f, 0.288727f, 0.5283019f, 1.0f};

    // Challenge state, in memory.
    bool _isCompleted = false;
    int _currentProgress = 0;

    int currentProgress() const { return _currentProgress; }
    // Marks the challenge met first when value reaches maxValue, then stores it.
    void currentProgress(int value) {
        if (value >= maxValue) _isCompleted = true;
        _currentProgress = value;
    }
    bool IsChallengeCompleted() const { return _isCompleted || isUnlockedByDefault; }
    bool IsVideosOnly() const { return maxValue == VIDEOS_ONLY_GOAL; }
    void SetCompleted(bool completed) { _isCompleted = completed; }
};
