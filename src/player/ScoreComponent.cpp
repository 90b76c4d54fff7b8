#include "player/ScoreComponent.h"

void ScoreComponent::SetScore(int score) { _score = score; }
