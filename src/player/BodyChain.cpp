/*
 * Builds a fixed pool of body segments once, in Awake, and afterwards only shows, hides and
 * dresses them. The live count event drives OnPlayerLiveCountChanged, which activates segments
 * through ActivateSegment or switches them off. _chain, _chainMeshRenderers and
 * _chainFollowComponents share one index, and the shown segments are the first _chainBodyCount of
 * them. Missing pieces are logged in Awake and left null, so later code tests each pointer before
 * using it.
 */
#include "player/BodyChain.h"

#include <algorithm>
#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/MeshRenderer.h"
#include "player/FollowComponent.h"
#include "player/FollowableComponent.h"
#include "player/PlayerLiveCalculator.h"
#include "progression/AbstractChallengeProgress.h"

namespace {

// Null when the segment has no children.
GameObject* FirstChild(GameObject& segment) {
    Transform& t = segment.transform();
    return t.childCount() > 0 ? &t.GetChild(0)->gameObject() : nullptr;
}

}  // namespace

void BodyChain::Awake() {
    if (PlayerLiveCalculator* calculator = gameObject().GetComponent<PlayerLiveCalculator>()) {
        Listen(calculator->onPlayerLiveCountChanged, &BodyChain::OnPlayerLiveCountChanged);
    } else {
        Log::Error("BodyChain on '%s': no PlayerLiveCalculator on the object; the body will not follow the live count",
                   gameObject().name.c_str());
    }

    _playerHead = scene().FindWithTag("PlayerChainHead");
    _followableComponent = _playerHead ? _playerHead->GetComponent<FollowableComponent>() : nullptr;
    if (!_followableComponent) {
        Log::Error("BodyChain on '%s': no FollowableComponent on an object tagged \"PlayerChainHead\"; segments stay put",
                   gameObject().name.c_str());
    }

    int count = maxBodyCount;
    if (count < 0) {
        Log::Error("BodyChain on '%s': maxBodyCount %d is negative; no segments made", gameObject().name.c_str(), count);
        count = 0;
    }
    if (!bodyElement && count > 0) {
        Log::Error("BodyChain on '%s': no bodyElement template; segments are empty objects", gameObject().name.c_str());
    }

    // Converted only after the negative check: -1 as a size_t would ask for an enormous array.
    const auto size = static_cast<std::size_t>(count);
    _chainMeshRenderers.assign(size, nullptr);
    _chainFollowComponents.assign(size, nullptr);
    _chain.clear();
    _chain.reserve(size);

    for (int i = 0; i < count; ++i) {
        GameObject& segment = scene().Instantiate(bodyElement);
        // Segments start hidden, and OnPlayerLiveCountChanged turns on as many as the count calls
        // for.
        segment.SetActive(false);
        segment.name = "Chain_" + std::to_string(i);
        _chain.push_back(&segment);

        if (i == 0) {
            // Every segment comes from the same template, so the first one's look is the body's.
            if (MeshRenderer* renderer = segment.GetComponentInChildren<MeshRenderer>(true)) {
                _bodyMaterial = renderer->sharedMaterial;
            }
        }

        const auto at = static_cast<std::size_t>(i);
        GameObject* mesh = FirstChild(segment);
        _chainMeshRenderers[at] = mesh ? mesh->GetComponent<MeshRenderer>() : nullptr;
        _chainFollowComponents[at] = segment.GetComponentInChildren<FollowComponent>(true);
        if (i == 0 && !_chainMeshRenderers[at]) {
            Log::Error("BodyChain on '%s': the bodyElement's first child has no MeshRenderer; the body cannot be dressed",
                       gameObject().name.c_str());
        }
        if (i == 0 && !_chainFollowComponents[at]) {
            Log::Error("BodyChain on '%s': the bodyElement has no FollowComponent; segments will not follow the head",
                       gameObject().name.c_str());
        }
    }

    Listen(AbstractChallengeProgress::OnSelectSkin, &BodyChain::OnSelectSkin);
}

void BodyChain::OnPlayerLiveCountChanged(int liveCount) {
    // With 2 segments in the pool, a live count of 4 wants 3 but shows segments 0 and 1, and
    // _chainBodyCount stays at 2. A later count of 2 wants 1 and hides segment 1.
    const int wanted = liveCount - 1;  // the head is one unit
    const int available = static_cast<int>(_chain.size());
    if (_chainBodyCount < wanted) {
        const int end = std::min(available, wanted);
        for (int j = _chainBodyCount; j < end; ++j) {
            ActivateSegment(j);
            ++_chainBodyCount;
        }
    } else {
        // Hides from the tail, so the shown segments stay an unbroken run from 0. A live count of
        // 0 makes wanted -1; the max stops the loop at index 0.
        for (int j = _chainBodyCount - 1; j >= std::max(0, wanted); --j) {
            _chain[static_cast<std::size_t>(j)]->SetActive(false);
            --_chainBodyCount;
        }
    }
}

void BodyChain::ActivateSegment(int j) {
    const auto at = static_cast<std::size_t>(j);
    _chain[at]->SetActive(true);
    if (FollowComponent* follow = _chainFollowComponents[at]) {
        follow->following = _followableComponent;
        // Segment 0 gets index 1, segment 1 gets index 2, and so on.
        follow->index = j + 1;
    }
    if (MeshRenderer* renderer = _chainMeshRenderers[at]) renderer->sharedMaterial = _bodyMaterial;
}

// Switches the renderers, not the objects, so the active segments and _chainBodyCount stay as they
// are. Segments not shown at the moment are covered too, and ActivateSegment leaves this flag
// alone, so one that appears later keeps the setting.
void BodyChain::SetChainVisibility(bool visible) {
    for (MeshRenderer* renderer : _chainMeshRenderers) {
        if (renderer) renderer->SetEnabled(visible);
    }
}

void BodyChain::SetChainMaterial(const std::shared_ptr<Material>& material) {
    // Stored as well as applied, because ActivateSegment writes _bodyMaterial to every segment it
    // shows; otherwise the next one to appear would bring back the old look.
    _bodyMaterial = material;
    for (MeshRenderer* renderer : _chainMeshRenderers) {
        if (renderer) renderer->sharedMaterial = material;
    }
}

void BodyChain::OnSelectSkin(const ChallengeItem& item) {
    _challengeItem = item;
    // Turns the first child and not the segment itself, so the segment's own rotation is
    // untouched. The whole pool is turned, hidden segments included, so those shown later already
    // match. The material is not changed here; that is SetChainMaterial's part.
    for (GameObject* segment : _chain) {
        if (GameObject* mesh = FirstChild(*segment)) mesh->transform().SetLocalEulerAngles(item.playerBodyRotation);
    }
}
