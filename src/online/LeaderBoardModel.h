// The leaderboard client: fetches the rank list for the leaderboard screen and uploads the
// player's best session score with the social-login identity; the game-over screen reads
// the upload's answer for a top-ten place. A plain object, not a component; requests go
// through NetworkManager's form Post and answer on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/LeaderBoardRecords.h"
#include "platform/Event.h"
#include "platform/HttpClient.h"

class LeaderBoardModel {
public:
    using ResultCallback = std::function<void(bool success, const std::string& text)>;

    // The social-login identity the upload carries. Both empty when not logged in.
    struct Identity {
        std::string userId;
        std::string accessToken;  // secret: never logged
    };
    using IdentitySource = std::function<Identity()>;

    // One request as it goes on the wire.
    struct Request {
        std::string payload;  // Base64 of the DES ciphertext of the JSON: the "data" field
        std::string token;    // 32 lower-case hex digits
        std::string url;
    };

    static constexpr const char* KEY_LAST_UPLOAD_SCORE = "LastUploadScore";
    static constexpr const char* KEY_IS_TOP_TEN = "Is_Top_Ten";
    static constexpr const char* KEY_SESSION_BEST_SCORE = "SessionBestScore";
    static constexpr const char* KEY_CURRENT_LEVEL_INDEX = "CurrentLevelIndex";

    static LeaderBoardModel& Instance();

    // Listeners of each upload started while they are subscribed. Callers remove themselves.
    Event<bool, const std::string&> OnUploadResult;

    // Both requests need Scene::Current() (NetworkManager lives there); without a scene
    // they are dropped with a log line and never answer.
    // Sends the rank-list request; result (may be null) gets NetworkManager's outcome.
    void GetRankList(ResultCallback result);
    // Sends the upload when "SessionBestScore" > 0, answering the listeners subscribed now;
    // otherwise sends nothing and calls nobody. Its outcome is logged: the rank, or the
    // class of failure (transport failure, HTTP error, an answer that is no upload
    // record) with its text. Never the token or the payload.
    void UpdaloadScore();

    // The data list of a rank-list answer, in the server's order; none when the text is
    // empty, not JSON, or lacks modules.getRankList.
    std::optional<std::vector<PersonInfo>> GetPersons(const std::string& json) const;
    // The rank of an upload answer; -1 when the text is not JSON or lacks any level of
    // modules.uploadUserInfo.data.
    int GetRating(const std::string& json) const;
    bool IsTopTen(const std::string& text) const;

    // Stored in the current scene's settings store; 0 / false without a scene.
    int LastUploadScore() const;
    void SetLastUploadScore(int score);
    bool IsTopTenPlayer() const;
    void SetIsTopTenPlayer(bool value);

    // Until the social login is wired, no source means "not logged in".
    void SetIdentitySource(IdentitySource source) { _identity = std::move(source); }

    // The plain request texts. The upload's holds the access token: never log it.
    static std::string RankListJson();
    std::string UploadJson() const;
    // Payload, token and URL for a plain JSON request with the current build settings.
    static Request BuildRequest(const std::string& json);

private:
    using ResponseCallback = std::function<void(const HttpResponse& response)>;
    void Send(const std::string& json, ResponseCallback result) const;

    IdentitySource _identity;
};
