// The invitation to log in for a top-ten place that the game-over screen opens: the
// congratulation handed in by the game-over screen, the login control (inactive until a
// login exists) and "NOT NOW", which declines through the game-over screen.
#pragma once

class FBLoginPopup;
class GameOverPopup;
class Scene;
class Transform;

FBLoginPopup& BuildLoginInvitation(Scene& scene, Transform& root, GameOverPopup& gameOver);
