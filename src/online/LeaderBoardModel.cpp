#include "online/LeaderBoardModel.h"

#include <memory>

#include "online/BuildSettings.h"
#include "online/DeviceInfoUtil.h"
#include "online/EncryptUtil.h"
#include "online/NetworkManager.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace {

ISettingsStore* Store() {
    Scene* scene = Scene::Current();
    return scene ? &scene->settings() : nullptr;
}

// How an upload ended, for whoever reads the log after a failed one. The request (its
// URL holds the token, its payload the access token) stays out of it; the answer's text
// is the server's and is cut short.
void LogUploadOutcome(const HttpResponse& r) {
    constexpr int SHOWN = 200;
    switch (r.outcome) {
        case HttpOutcome::TransportFailure:
            Log::Error("LeaderBoard: score upload failed (transport failure): %s", r.error.c_str());
            return;
        case HttpOutcome::HttpError:
            Log::Error("LeaderBoard: score upload failed (HTTP error %ld): %s", r.status, r.error.c_str());
            return;
        case HttpOutcome::Success: break;
    }
    RatingRoot root;
    if (LeaderBoardJson::Parse(r.body, root) && root.modules && root.modules->uploadUserInfo &&
        root.modules->uploadUserInfo->data) {
        Log::Info("LeaderBoard: score uploaded, rank %d", root.modules->uploadUserInfo->data->rank);
        return;
    }
    Log::Error("LeaderBoard: score upload failed (bad answer: not an upload record, %zu bytes): %.*s", r.body.size(),
               SHOWN, r.body.c_str());
}

}  // namespace

LeaderBoardModel& LeaderBoardModel::Instance() {
    static LeaderBoardModel model;
    return model;
}

std::string LeaderBoardModel::RankListJson() { return LeaderBoardJson::ToText(RankListParams{}); }

std::string LeaderBoardModel::UploadJson() const {
    PostPersonParams params;
    UploadUserInfo& info = params.modules.uploadUserInfo;
    if (_identity) {
        Identity id = _identity();
        info.facebookId = std::move(id.userId);
        info.accessToken = std::move(id.accessToken);
    }
    const ISettingsStore* store = Store();
    const int best = store ? store->GetInt(KEY_SESSION_BEST_SCORE, 0) : 0;
    const int level = store ? store->GetInt(KEY_CURRENT_LEVEL_INDEX, 0) : 0;
    info.grade = std::to_string(best);
    info.level = std::to_string(static_cast<long long>(level) + 1);
    info.country = DeviceInfoUtil::GetDisplayCountry();
    return LeaderBoardJson::ToText(params);
}

LeaderBoardModel::Request LeaderBoardModel::BuildRequest(const std::string& json) {
    const BuildSettings& settings = BuildSettings::Current();
    Request r;
    r.payload = EncryptUtil::Base64Encode(EncryptUtil::EncodeByDES(json));
    r.token = EncryptUtil::MD5(settings.tokenPrefix + EncryptUtil::MD5(r.payload) + settings.tokenSuffix);
    r.url = "http://" + settings.leaderboardHost + "/intf/index?token=" + r.token;
    return r;
}

void LeaderBoardModel::Send(const std::string& json, ResponseCallback result) const {
    if (!Scene::Current()) {
        // NetworkManager needs a scene to live in; without one there is nobody to answer.
        Log::Error("LeaderBoard: no scene, request dropped");
        return;
    }
    const Request request = BuildRequest(json);
    NetworkManager::Instance().PostForm(request.url, NetworkManager::FormFields{{"data", request.payload}},
                                        std::move(result));
}

void LeaderBoardModel::GetRankList(ResultCallback result) {
    Send(RankListJson(), [cb = std::move(result)](const HttpResponse& r) {
        const bool success = r.outcome == HttpOutcome::Success;
        if (cb) cb(success, success ? r.body : r.error);
    });
}

void LeaderBoardModel::UpdaloadScore() {
    const ISettingsStore* store = Store();
    if (!store || store->GetInt(KEY_SESSION_BEST_SCORE, 0) <= 0) return;
    // The listeners are those subscribed now; one that joins later answers only later
    // uploads, and one that leaves before the answer (its screen closed, perhaps gone) is
    // not called.
    Send(UploadJson(), [this, listeners = OnUploadResult.Handles()](const HttpResponse& r) {
        LogUploadOutcome(r);
        const bool success = r.outcome == HttpOutcome::Success;
        OnUploadResult.InvokeOnly(listeners, success, success ? r.body : r.error);
    });
}

std::optional<std::vector<PersonInfo>> LeaderBoardModel::GetPersons(const std::string& json) const {
    if (json.empty()) return std::nullopt;
    Root root;
    if (!LeaderBoardJson::Parse(json, root)) {
        Log::Info("LeaderBoard: the rank list answer is not a JSON object");
        return std::nullopt;
    }
    if (!root.modules || !root.modules->getRankList) return std::nullopt;
    return std::move(root.modules->getRankList->data);
}

int LeaderBoardModel::GetRating(const std::string& json) const {
    if (json.empty()) return -1;
    RatingRoot root;
    if (!LeaderBoardJson::Parse(json, root)) {
        Log::Info("LeaderBoard: the upload answer is not a JSON object");
        return -1;
    }
    if (!root.modules || !root.modules->uploadUserInfo || !root.modules->uploadUserInfo->data) return -1;
    return root.modules->uploadUserInfo->data->rank;
}

bool LeaderBoardModel::IsTopTen(const std::string& text) const {
    const int rank = GetRating(text);
    return rank >= 1 && rank <= 10;
}

int LeaderBoardModel::LastUploadScore() const {
    const ISettingsStore* store = Store();
    return store ? store->GetInt(KEY_LAST_UPLOAD_SCORE, 0) : 0;
}

void LeaderBoardModel::SetLastUploadScore(int score) {
    if (ISettingsStore* store = Store()) store->SetInt(KEY_LAST_UPLOAD_SCORE, score);
}

bool LeaderBoardModel::IsTopTenPlayer() const {
    const ISettingsStore* store = Store();
    return store && store->GetInt(KEY_IS_TOP_TEN, 0) == 1;
}

void LeaderBoardModel::SetIsTopTenPlayer(bool value) {
    if (ISettingsStore* store = Store()) store->SetInt(KEY_IS_TOP_TEN, value ? 1 : 0);
}
