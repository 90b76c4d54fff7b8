#include "track/BlockGenerator.h"

#include "platform/render/Material.h"

void BlockGenerator::Start() {}
void BlockGenerator::Update() {}
void BlockGenerator::OnDestroy() {}
void BlockGenerator::GetBlocks(std::vector<GameObject*>& out) const { out.clear(); }
int BlockGenerator::CalculateBlockHp() { return 1; }
void BlockGenerator::UpdateBlocks() {}
void BlockGenerator::HandleBlockColorChange() {}
void BlockGenerator::PaintBlocks() {}
void BlockGenerator::ChangeBlockColor(ColorChanger&, int) {}
int BlockGenerator::GetPlayerLiveCount() const { return 0; }
bool BlockGenerator::ShouldAddEasyBlocks() { return false; }
int BlockGenerator::GenerateEasyBlocks(int) const { return 1; }
bool BlockGenerator::ShouldAddNoise() { return false; }
int BlockGenerator::GenerateNoise(int minHp, int) { return minHp; }
void BlockGenerator::PreventBlockHpDupplication(int&) {}
Color BlockGenerator::GetBlockColor(float) const { return _blockColorGreen; }
const std::shared_ptr<Material>& BlockGenerator::GetBlockMaterial(float) const { return _blockMaterialGreen; }
const std::shared_ptr<Material>& BlockGenerator::GetBlockMaterial(const Color&) const { return _blockMaterialGreen; }
void BlockGenerator::PaintAllBlocksByColor(const Color&) {}
void BlockGenerator::OnPlayerLiveUpdatedByBlock(int) {}
void BlockGenerator::OnPlayerLiveCountChanged(int) {}
void BlockGenerator::OnGameOver() {}
