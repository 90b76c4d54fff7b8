#include "scene/PlayWarmUp.h"

#include "flow/LevelManager.h"
#include "flow/LevelStatisticsStorage.h"
#include "flow/ScoreSystem.h"
#include "flow/SessionScoreManager.h"
#include "online/DeviceInfoUtil.h"
#include "online/InitStatistic.h"
#include "online/LeaderBoardModel.h"
#include "platform/Scene.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/ChallengeManager.h"
#include "progression/GuideManager.h"
#include "track/ArmorComponent.h"
#include "track/AutoBreakerComponent.h"
#include "ui/RateUsManager.h"
#include "ui/SoundManager.h"
#include "ui/VibrationManager.h"

void PlayWarmUp::Awake() {
    // The store is the one the scene plays with by now (it is set before the load).
    ISettingsStore& store = scene().settings();
    for (const char* key : {
             LevelManager::CurrentLevelIndexKey, ScoreSystem::bestCollectedHpInLevelKey,
             SessionScoreManager::sessionBestScoreKey, LevelStatisticsStorage::LevelStatisticsKey,
             ChallengeManager::PLAYED_GAMES_KEY, ChallengeManager::SCORE_IN_LEVEL_KEY,
             ChallengeManager::PERFECT_TRANSITION_COUNT_KEY, ChallengeManager::PLAYED_DAYS_IN_A_ROW_KEY,
             AbstractChallengeProgress::SELECTED_SKIN_KEY, AbstractChallengeProgress::NEW_SKIN_AVAILABLE_KEY,
             GuideManager::KEY_FB_LOGIN_GUIDE, GuideManager::KEY_EAT_BALL_GUIDE, GuideManager::KEY_HIT_BLOCK_GUIDE,
             GuideManager::KEY_CAMERA_OUT_VIEW_GUIDE, GuideManager::KEY_LEVEL_SCORE_GUIDE, SoundManager::KEY,
             VibrationManager::KEY, RateUsManager::KEY_SHOW_RATE_US, InitStatistic::KEY_APP_NEW_INSTALL,
             InitStatistic::KEY_APP_START_DATE, LeaderBoardModel::KEY_LAST_UPLOAD_SCORE,
             LeaderBoardModel::KEY_IS_TOP_TEN,
         }) {
        store.Reserve(key);
    }
    LeaderBoardModel::Instance().ReserveUploadBuffers();
    // The booster taken, the one it ends, and one more taken in the same frame.
    constexpr int BOOSTERS = 3;
    PowerUp::ReserveStorage(sizeof(ArmorComponent), BOOSTERS);
    PowerUp::ReserveStorage(sizeof(AutoBreakerComponent), BOOSTERS);
    // Read from files: once here, not with the first statistics event.
    DeviceInfoUtil::GetDeviceId();
}
