/*
 * Creates the service objects the screens rely on, then one canvas, and passes the canvas root
 * through the screen builders in turn. The GameScreens result doubles as shared state: it goes by
 * reference into many of the builders, so a later one can use what an earlier one stored. The call
 * order therefore fixes both the drawing order and which pointers are already available. The
 * caller gets back plain pointers to objects created in the scene.
 */
#include "scene/GameScreens.h"

#include "ads/AdmobManager.h"
#include "ads/AdsManager.h"
#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/SessionScoreManager.h"
#include "online/FBLoginPopup.h"
#include "online/BuildSettings.h"
#include "online/FacebookManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "scene/CrossPromoBuilder.h"
#if PELMORA_DEVELOPMENT_BUILD
#include "scene/AdsTesterBuilder.h"
#include "scene/DebugOverlayBuilder.h"
#endif
#include "scene/FinishLineBuilder.h"
#include "scene/GameOverScreenBuilder.h"
#include "scene/HintsBuilder.h"
#include "scene/LeaderboardBuilder.h"
#include "scene/LevelUpPopupBuilder.h"
#include "scene/LoginInvitationBuilder.h"
#include "scene/ProgressBarBuilder.h"
#include "scene/ReviveOfferBuilder.h"
#include "scene/ScorePanelBuilder.h"
#include "scene/ScreenIcons.h"
#include "scene/SkinShopBuilder.h"
#include "scene/StartScreenBuilder.h"
#include "ui/BackButton.h"
#include "ui/GameOverPopup.h"

GameScreens BuildGameScreens(Scene& scene, const ScreenLinks& links) {
    GameScreens out;
    const ScreenIcons icons = ScreenIcons::Paint();

    // The services the screens read.
    // The adapter first: the facade finds it on its object at creation and starts it.
    GameObject& ads = scene.CreateGameObject("AdsManager");
    AdmobManager& admob = ads.AddComponent<AdmobManager>();
    const BuildSettings& settings = BuildSettings::Current();
    // All four ids are copied in before AdsManager is added below, because adding it starts the
    // adapter; an id set after that would come too late for the start.
    admob.admobAppIDAndroid = settings.admobAppId;
    admob.AdmobInterestitalID = settings.admobInterstitialId;
    admob.AdmobRewardVideoID = settings.admobRewardVideoId;
    admob.AdmobBannerID = settings.admobBannerId;
    out.adsManager = &ads.AddComponent<AdsManager>();
    out.adsManager->_gameState = &links.gameState;
    out.facebookManager = &scene.CreateGameObject("FacebookManager").AddComponent<FacebookManager>();
    out.sessionScoreManager = &scene.CreateGameObject("SessionScoreManager").AddComponent<SessionScoreManager>();
    out.sessionScoreManager->_levelManager = &links.levelManager;
    out.sessionScoreManager->_gameState = &links.gameState;

    GameObject& canvasObject = scene.CreateGameObject("Canvas");
    canvasObject.AddComponent<RectTransform>();
    out.canvas = &canvasObject.AddComponent<Canvas>();
    canvasObject.AddComponent<BackButton>();  // the device back key for the panels
    out.canvas->sortingOrder = 10;
    Transform& root = canvasObject.transform();

    // Back to front: what is always up, the hints over the game, then the screens and
    // the popups over them.
    BuildProgressBar(scene, links, root, icons);
    // This one comes from the caller, not from a builder here, so it is only passed on in the
    // result.
    out.levelProgress = &links.levelProgress;
    BuildScorePanel(scene, links, root, icons, out);
    BuildHints(scene, links, root, icons);
    out.startScreen = &BuildStartScreen(scene, links, root, icons, out);
    GameOverPopup& gameOver = BuildGameOverScreen(scene, links, root, icons, out);
    BuildCrossPromo(scene, links.gameState, root);
    // The game-over popup and the login popup refer to each other. The first is built without its
    // link, handed to the second, and gets the link on the next line.
    out.loginPopup = &BuildLoginInvitation(scene, root, gameOver);
    gameOver.fBLoginPopup = out.loginPopup;
    BuildReviveOffer(scene, links, root, icons, out);
    // With a null catalogue the shop builder is skipped, so code using the result must not assume
    // a shop was built.
    if (links.skins) BuildSkinShop(scene, links, root, icons, *links.skins, out);
    // Has to follow the start and game-over screens: it reads their leaderboard buttons from out
    // and skips a null one, so building it earlier would leave those buttons unconnected.
    BuildLeaderboard(scene, root, icons, out);
    BuildLevelUpPopup(scene, links.levelProgress, root);
    BuildFinishLine(scene, links, icons, out);
#if PELMORA_DEVELOPMENT_BUILD
    BuildAdsTester(scene, root, *out.adsManager);  // F9; over everything
    BuildDebugOverlay(scene, root, links.levelManager, out.sessionScoreManager);  // F10, F12
#endif
    return out;
}
