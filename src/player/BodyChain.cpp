#include "player/BodyChain.h"

void BodyChain::Awake() {}
void BodyChain::OnDestroy() {}
void BodyChain::OnPlayerLiveCountChanged(int) {}
void BodyChain::SetChainVisibility(bool) {}
void BodyChain::SetChainMaterial(const std::shared_ptr<Material>&) {}
void BodyChain::OnSelectSkin(const ChallengeItem&) {}
