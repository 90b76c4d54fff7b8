// Event type and actions of the advertising statistics events, sent by the ad facade and
// the second-chance popup through StatisticsManager::Send. The texts are the server's keys.
#pragma once

struct AdEnv {
    AdEnv() = delete;

    static constexpr const char* TYPE = "ad_env";

    static constexpr const char* ACTION_CLICK_REWARD_SKIP = "click_reward_skip";

    // ex1: the name of the mediation adapter that served the ad.
    static constexpr const char* ACTION_REWARD_SHOW = "reward_show";
    static constexpr const char* ACTION_REWARD_CLICK = "reward_click";
    static constexpr const char* ACTION_REWARD_SKIP = "reward_skip";
    static constexpr const char* ACTION_INTERSTITIAL_SHOW = "interstitial_show";
    static constexpr const char* ACTION_INTERSTITIAL_CLICK = "interstitial_click";
    static constexpr const char* ACTION_BANNER_SHOW = "banner_show";
    static constexpr const char* ACTION_BANNER_CLICK = "banner_click";
};
