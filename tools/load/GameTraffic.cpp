/*
 * Builds the request paths and form bodies that simulated players send in a load run; it makes
 * text only and sends nothing. PickEvent turns a number into an event's type, action and extra
 * values, which are the fields EventPath puts into a query. Upload and TopTen both fill a
 * parameter object, turn it into JSON and hand it to Leaderboard, which encodes and signs it. Ids
 * and signing parts are read from the current BuildSettings on each call, and nothing is kept
 * between calls.
 */
#include "GameTraffic.h"

#include "online/AdEnv.h"
#include "online/AppEnv.h"
#include "online/BuildSettings.h"
#include "online/EncryptUtil.h"
#include "online/LeaderBoardRecords.h"
#include "online/MainFuncEnv.h"
#include "platform/UrlEscape.h"

namespace {

// The key is written as it stands, including its leading ? or & and its equals sign; only the
// value is escaped. Keys must therefore already be fit for a URL.
void Param(std::string& out, const char* key, std::string_view value) {
    out += key;
    AppendUrlEscaped(out, value);
}

}  // namespace

std::string GameTraffic::EventPath(std::string_view mid, std::string_view type, std::string_view action,
                                   const std::vector<std::string>& ext, std::string_view marker) {
    std::string out = "/pelmora";
    // The facts of one kind of phone; the device id is the simulated player's own.
    Param(out, "?mid=", mid);
    Param(out, "&type=", type);
    Param(out, "&action=", action);
    Param(out, "&appver=", "1");
    Param(out, "&brand=", "pelmora-load");
    Param(out, "&model=", "Load Bot 1");
    Param(out, "&channel=", "load");
    Param(out, "&os=", "13");
    Param(out, "&user_country=", "DE");
    for (std::size_t i = 0; i < ext.size(); ++i) {
        // Numbering starts at 1, so {"7"} becomes &ex1=7, and an empty list adds nothing. The
        // position in the list decides the name, so the order of the values matters.
        out += "&ex" + std::to_string(i + 1) + "=";
        AppendUrlEscaped(out, ext[i]);
    }
    Param(out, "&marker=", marker);
    return out;
}

GameTraffic::FormPost GameTraffic::Leaderboard(std::string_view json) {
    const BuildSettings& s = BuildSettings::Current();
    const std::string data = EncryptUtil::Base64Encode(EncryptUtil::EncodeByDES(json));
    // The token covers the Base64 text before URL escaping, which is what a server has again after
    // decoding the form. Escaping is still needed in the body, since a bare + from Base64 would be
    // read as a space.
    const std::string token = EncryptUtil::MD5(s.tokenPrefix + EncryptUtil::MD5(data) + s.tokenSuffix);
    return {"/intf/index?token=" + token, "data=" + UrlEscape(data)};
}

GameTraffic::FormPost GameTraffic::Upload(std::string_view facebookId, std::string_view accessToken, long long grade,
                                          int level, std::string_view country) {
    PostPersonParams p;
    // The fields are filled by position, so this order must match the declaration of the struct.
    // Grade and level travel as text.
    p.modules.uploadUserInfo = {std::string(facebookId), std::string(accessToken), std::to_string(grade),
                                std::to_string(level), std::string(country)};
    return Leaderboard(LeaderBoardJson::ToText(p));
}

GameTraffic::FormPost GameTraffic::TopTen() { return Leaderboard(LeaderBoardJson::ToText(RankListParams{})); }

std::string GameTraffic::AdFillPath(std::string_view format) {
    const BuildSettings& s = BuildSettings::Current();
    // Any format other than "rewarded" and "banner" gets the interstitial unit, while the query
    // still carries the format as given.
    const std::string& unit = format == "rewarded" ? s.admobRewardVideoId
                              : format == "banner" ? s.admobBannerId
                                                   : s.admobInterstitialId;
    std::string out = "/ads/fill";
    Param(out, "?format=", format);
    Param(out, "&unit=", unit);
    Param(out, "&app=", s.admobAppId);
    return out;
}

std::string GameTraffic::AdEventBody(std::string_view fillId, std::string_view event) {
    std::string out;
    // The first key has no ? or &, because this is a form body and not part of a path.
    Param(out, "fill=", fillId);
    Param(out, "&event=", event);
    return out;
}

std::string GameTraffic::RegisterBody(std::string_view name) {
    std::string out;
    Param(out, "name=", name);
    return out;
}

GameTraffic::Event GameTraffic::PickEvent(unsigned draw, int level) {
    const std::string lv = std::to_string(level);
    // Shares as a session sends them: starts and deaths dominate, menus and ads follow.
    draw %= 100;
    if (draw < 28) return {MainFuncEnv::TYPE, MainFuncEnv::ACTION_GAME_START, {lv}};
    if (draw < 46) return {MainFuncEnv::TYPE, MainFuncEnv::ACTION_DEATH_HIT, {}};
    if (draw < 60) return {MainFuncEnv::TYPE, MainFuncEnv::ACTION_GAME_RESTART, {lv}};
    if (draw < 66) return {MainFuncEnv::TYPE, MainFuncEnv::ACTION_DEATH_QUIT, {}};
    if (draw < 74) return {AppEnv::TYPE, AppEnv::ACTION_APP_OPEN, {}};
    if (draw < 80) return {AppEnv::TYPE, AppEnv::ACTION_USE_TIME, {}};
    if (draw < 86) return {AdEnv::TYPE, AdEnv::ACTION_INTERSTITIAL_SHOW, {"HouseAdapter"}};
    if (draw < 90) return {AdEnv::TYPE, AdEnv::ACTION_REWARD_SHOW, {"HouseAdapter"}};
    if (draw < 94) return {MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_LEADERBOARD, {}};
    // Only 94, 95 and 96 get here, so "False" comes up twice as often as "True".
    if (draw < 97) return {MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_SOUND, {draw % 2 ? "True" : "False"}};
    return {MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_SKIN_SHOP, {}};
}
