// The snake's body: maxBodyCount segments made once from a template and switched on and
// off to follow the live count (one segment per unit beyond the head). Each active
// segment places itself on the chain head's recorded path. On the player object.
#pragma once

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "progression/ChallengeItem.h"

class FollowComponent;
class FollowableComponent;
class Material;
class MeshRenderer;

class BodyChain : public Component {
public:
    Template bodyElement;  // scene: one segment; its first child holds the mesh
    int maxBodyCount = 0;  // scene

    void Awake() override;

    void OnPlayerLiveCountChanged(int liveCount);
    void SetChainVisibility(bool visible);
    void SetChainMaterial(const std::shared_ptr<Material>& material);
    void OnSelectSkin(const ChallengeItem& item);

    int chainBodyCount() const { return _chainBodyCount; }
    const std::vector<GameObject*>& chain() const { return _chain; }

private:
    void ActivateSegment(int j);

    GameObject* _playerHead = nullptr;
    FollowableComponent* _followableComponent = nullptr;
    std::vector<GameObject*> _chain;
    std::vector<MeshRenderer*> _chainMeshRenderers;
    std::shared_ptr<Material> _bodyMaterial;
    int _chainBodyCount = 0;
    ChallengeItem _challengeItem;
    std::vector<FollowComponent*> _chainFollowComponents;  // per segment, found once
};
