#include "player/FadeOutOnGameOver.h"

void FadeOutOnGameOver::Start() {}
void FadeOutOnGameOver::OnDestroy() {}
void FadeOutOnGameOver::Reset() {}
void FadeOutOnGameOver::FadeOut() {}
