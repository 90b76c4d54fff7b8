// The cross-promotion panel over the game-over screen: a framed native-ad picture with an
// "AD" badge and a close control, sliding in from the left, and the TapDaqManager that
// drives it from the game state. GameScreens builds it just above the game-over screen.
#pragma once

class GameState;
class Scene;
class TapDaqManager;
class Transform;

TapDaqManager& BuildCrossPromo(Scene& scene, GameState& gameState, Transform& root);
