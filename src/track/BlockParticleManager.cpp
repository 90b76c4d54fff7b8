#include "track/BlockParticleManager.h"

#include "platform/render/Material.h"

void BlockParticleManager::Start() {}
void BlockParticleManager::OnDestroy() {}
void BlockParticleManager::OnBlockDestroy(GameObject&) {}
void BlockParticleManager::RunParticleOnBlockDestroy(const Template&, const Vector3&, const std::shared_ptr<Material>&) {}
void BlockParticleManager::RunParticleOnCombo(const Vector3&, const std::shared_ptr<Material>&) {}
void BlockParticleManager::DestroyBlock(GameObject&) {}
