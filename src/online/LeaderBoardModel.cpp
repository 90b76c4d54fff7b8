/*
 * Turns score uploads and rank-list queries into encoded form posts and reads values out of the
 * answers. JSON text goes through BuildRequestInto, which derives payload, token and URL, and on
 * to NetworkManager. GetRankList takes the plain route through Send, while UpdaloadScore reuses
 * the text members and keeps its listeners in a slot of _uploads until AnswerUpload frees it.
 * Those buffers are shared by successive uploads and have no lock, so uploads must start on one
 * thread. Answers are handed on as raw text, for GetPersons, GetRating or IsTopTen to read.
 */
#include "online/LeaderBoardModel.h"

#include <cstdio>
#include <memory>

#include "online/BuildSettings.h"
#include "online/DeviceInfoUtil.h"
#include "online/EncryptUtil.h"
#include "online/NetworkManager.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace {

// Looked up on each call, because the current scene can change; callers fall back to 0 or false
// when it is null.
ISettingsStore* Store() {
    Scene* scene = Scene::Current();
    return scene ? &scene->settings() : nullptr;
}

// How an upload ended, for whoever reads the log after a failed one. The request (its
// URL holds the token, its payload the access token) stays out of it; the answer's text
// is the server's and is cut short.
void LogUploadOutcome(const HttpResponse& r) {
    // An int, because the precision argument of "%.*s" must be one; a body of 5000 bytes is logged
    // as its first 200.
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
    // HTTP success does not prove that the score was taken, so the body is checked level by level.
    // The listeners are still told success for a body that fails here; they have to look at the
    // rank themselves.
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

// The one instance lives until the program ends, so the upload callbacks can hold its pointer
// while they wait for an answer.
LeaderBoardModel& LeaderBoardModel::Instance() {
    static LeaderBoardModel model;
    return model;
}

std::string LeaderBoardModel::RankListJson() { return LeaderBoardJson::ToText(RankListParams{}); }

// Builds the text through the record types, with new strings. WriteUploadJson fills the same
// fields from the same keys, so a change to one must be made in the other.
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
    // The stored index counts from 0 and the upload from 1: index 4 is sent as "5". Widening first
    // keeps the addition from overflowing at the largest int.
    info.level = std::to_string(static_cast<long long>(level) + 1);
    info.country = DeviceInfoUtil::GetDisplayCountry();
    return LeaderBoardJson::ToText(params);
}

void LeaderBoardModel::WriteUploadJson() {
    Identity id;
    if (_identity) id = _identity();
    const ISettingsStore* store = Store();
    const int best = store ? store->GetInt(KEY_SESSION_BEST_SCORE, 0) : 0;
    const int level = store ? store->GetInt(KEY_CURRENT_LEVEL_INDEX, 0) : 0;
    // The longest 64-bit number takes 20 characters with its sign, so 24 leaves room for the
    // ending zero.
    char number[24];
    std::snprintf(number, sizeof number, "%d", best);
    _grade.assign(number);
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(level) + 1);
    _level.assign(number);
    if (!LeaderBoardJson::WriteUploadText(_json, id.userId, id.accessToken, _grade, _level,
                                          DeviceInfoUtil::GetDisplayCountry())) {
        _json = UploadJson();
    }
}

void LeaderBoardModel::ReserveUploadBuffers() {
    // Room for the longest upload seen in practice: an access token of a few hundred
    // characters, its ciphertext and its Base64.
    constexpr std::size_t JSON = 1024;
    // These are starting capacities, not limits: a longer text still works but allocates.
    _json.reserve(JSON);
    _cipher.reserve(JSON + EncryptUtil::DES_BLOCK);
    // Base64 turns 3 bytes into 4 characters. A full 1024-byte JSON padded to 1032 bytes of
    // ciphertext needs 1376, and this reserves 1381.
    _request.payload.reserve(JSON * 4 / 3 + 16);
    _request.url.reserve(256);
    _request.token.reserve(32);
    _digest.reserve(32);
    _hashInput.reserve(64);
    for (PendingUpload& upload : _uploads) upload.listeners.reserve(8);
    OnUploadResult.Reserve(4);
}

// The order is fixed: the token hashes the prefix, the MD5 of the finished Base64 payload and the
// suffix, so the payload must be complete before either hash is taken. A change to the JSON
// therefore changes both payload and token.
void LeaderBoardModel::BuildRequestInto(std::string_view json, Request& r, EncryptUtil::Bytes& cipher,
                                        std::string& digest, std::string& hashInput) {
    const BuildSettings& settings = BuildSettings::Current();
    EncryptUtil::EncodeByDES(json, cipher);
    EncryptUtil::Base64Encode(cipher, r.payload);
    EncryptUtil::MD5(r.payload, digest);
    hashInput.assign(settings.tokenPrefix);
    hashInput += digest;
    hashInput += settings.tokenSuffix;
    EncryptUtil::MD5(hashInput, r.token);
    // Assigning drops the URL left by the previous upload but keeps its storage. The token is made
    // of hex digits and needs no escaping in the query.
    r.url.assign("http://");
    r.url += settings.leaderboardHost;
    r.url += "/intf/index?token=";
    r.url += r.token;
}

LeaderBoardModel::Request LeaderBoardModel::BuildRequest(const std::string& json) {
    Request r;
    EncryptUtil::Bytes cipher;
    std::string digest, hashInput;
    BuildRequestInto(json, r, cipher, digest, hashInput);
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
        // The caller gets the answer's body unparsed, or the error text after a failure.
        if (cb) cb(success, success ? r.body : r.error);
    });
}

void LeaderBoardModel::UpdaloadScore() {
    const ISettingsStore* store = Store();
    if (!store || store->GetInt(KEY_SESSION_BEST_SCORE, 0) <= 0) return;
    if (!Scene::Current()) {
        Log::Error("LeaderBoard: no scene, request dropped");
        return;
    }
    WriteUploadJson();
    // The listeners are those subscribed now; one that joins later answers only later
    // uploads, and one that leaves before the answer (its screen closed, perhaps gone) is
    // not called.
    for (std::size_t slot = 0; slot < _uploads.size(); ++slot) {
        PendingUpload& upload = _uploads[slot];
        // With four slots, a fifth upload started before any answer has come finds them all busy
        // and leaves the loop for the allocating path below.
        if (upload.busy) continue;
        upload.busy = true;
        OnUploadResult.HandlesInto(upload.listeners);
        BuildRequestInto(_json, _request, _cipher, _digest, _hashInput);
        // Two words of capture: kept inside std::function, no allocation.
        NetworkManager::Instance().PostForm(_request.url, "data", _request.payload,
                                            [this, slot](const HttpResponse& r) { AnswerUpload(slot, r); });
        return;
    }
    // Every slot waits for an answer: this one carries its own list.
    Send(_json, [this, listeners = OnUploadResult.Handles()](const HttpResponse& r) {
        // Does what AnswerUpload does, log first and then listeners, but has no slot to free.
        LogUploadOutcome(r);
        const bool success = r.outcome == HttpOutcome::Success;
        OnUploadResult.InvokeOnly(listeners, success, success ? r.body : r.error);
    });
}

// The slot number stays valid for the whole wait because _uploads is a fixed array and a busy slot
// is not given to another upload.
void LeaderBoardModel::AnswerUpload(std::size_t slot, const HttpResponse& r) {
    PendingUpload& upload = _uploads[slot];
    LogUploadOutcome(r);
    const bool success = r.outcome == HttpOutcome::Success;
    OnUploadResult.InvokeOnly(upload.listeners, success, success ? r.body : r.error);
    // Freed only now: a listener that uploads again gets another slot, not this list.
    upload.busy = false;
}

std::optional<std::vector<PersonInfo>> LeaderBoardModel::GetPersons(const std::string& json) const {
    if (json.empty()) return std::nullopt;
    Root root;
    if (!LeaderBoardJson::Parse(json, root)) {
        Log::Info("LeaderBoard: the rank list answer is not a JSON object");
        return std::nullopt;
    }
    if (!root.modules || !root.modules->getRankList) return std::nullopt;
    // Moved out of the local Root, which spares a copy of each PersonInfo.
    return std::move(root.modules->getRankList->data);
}

int LeaderBoardModel::GetRating(const std::string& json) const {
    if (json.empty()) return -1;
    RatingRoot root;
    if (!LeaderBoardJson::Parse(json, root)) {
        Log::Info("LeaderBoard: the upload answer is not a JSON object");
        return -1;
    }
    // Every level is checked before the next is read, so an answer cut off at any of them gives
    // -1.
    if (!root.modules || !root.modules->uploadUserInfo || !root.modules->uploadUserInfo->data) return -1;
    return root.modules->uploadUserInfo->data->rank;
}

bool LeaderBoardModel::IsTopTen(const std::string& text) const {
    const int rank = GetRating(text);
    // The lower bound shuts out the -1 of an unreadable answer as well as 0: ranks 1 and 10 pass,
    // 0 and 11 do not. An error text that is not JSON therefore counts as no top-ten place.
    return rank >= 1 && rank <= 10;
}

int LeaderBoardModel::LastUploadScore() const {
    const ISettingsStore* store = Store();
    return store ? store->GetInt(KEY_LAST_UPLOAD_SCORE, 0) : 0;
}

void LeaderBoardModel::SetLastUploadScore(int score) {
    // Without a scene the score is dropped silently, and a later read gives whatever was stored
    // before.
    if (ISettingsStore* store = Store()) store->SetInt(KEY_LAST_UPLOAD_SCORE, score);
}

bool LeaderBoardModel::IsTopTenPlayer() const {
    const ISettingsStore* store = Store();
    // Only a stored 1 counts as true; a missing key reads as 0.
    return store && store->GetInt(KEY_IS_TOP_TEN, 0) == 1;
}

void LeaderBoardModel::SetIsTopTenPlayer(bool value) {
    if (ISettingsStore* store = Store()) store->SetInt(KEY_IS_TOP_TEN, value ? 1 : 0);
}
