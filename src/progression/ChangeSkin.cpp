/*
 * Turns a skin selection into material and rotation writes on the head's renderer and the body
 * chain, keeping no copy of the chosen item.
 */
#include "progression/ChangeSkin.h"

#include "platform/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "player/BodyChain.h"
#include "progression/AbstractChallengeProgress.h"

void ChangeSkin::Awake() { Listen(AbstractChallengeProgress::OnSelectSkin, &ChangeSkin::ChangePlayerSkin); }

void ChangeSkin::ChangePlayerSkin(const ChallengeItem& item) {
    if (GameObject* head = _playerHead.Get()) {
        if (MeshRenderer* renderer = head->GetComponentInChildren<MeshRenderer>()) {
            renderer->sharedMaterial = item.headMaterial ? item.headMaterial : item.material;
            renderer->transform().SetLocalEulerAngles(item.playerRotation);
        }
    }
    // The body takes item.material even when the skin gives the head a headMaterial of its own.
    if (BodyChain* chain = gameObject().GetComponent<BodyChain>()) chain->SetChainMaterial(item.material);
}
