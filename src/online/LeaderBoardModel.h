// The leaderboard client: fetches the rank list for the leaderboard screen and uploads the
// player's best session score with the social-login identity; the game-over screen reads
// the upload's answer for a top-ten place. A plain object, not a component; requests go
// through NetworkManager's form Post and answer on the main thread.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/EncryptUtil.h"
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

    // Makes the upload's texts and its listener lists up front, so that an upload sent at
    // a game over allocates nothing on the main thread (the identity of a logged-in
    // player aside, which its source hands over as new texts). The scene calls it at load.
    void ReserveUploadBuffers();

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
    // The request for json into out, through the scratch storage given.
    static void BuildRequestInto(std::string_view json, Request& out, EncryptUtil::Bytes& cipher,
                                 std::string& digest, std::string& hashInput);
    // The upload's JSON into _json; through the library when a value is not UTF-8.
    void WriteUploadJson();
    void AnswerUpload(std::size_t slot, const HttpResponse& response);

    IdentitySource _identity;

    // Uploads in flight, each with the listeners it answers. More at once than there
    // are slots take the allocating way.
    struct PendingUpload {
        bool busy = false;
        std::vector<EventHandle> listeners;
    };
    static constexpr std::size_t UPLOAD_SLOTS = 4;
    std::array<PendingUpload, UPLOAD_SLOTS> _uploads;
    // The upload's texts, reused. _json holds the access token: never log it.
    std::string _json;
    std::string _digest;
    std::string _hashInput;
    std::string _grade;
    std::string _level;
    EncryptUtil::Bytes _cipher;
    Request _request;
};
