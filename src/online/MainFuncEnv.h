// Event type and actions of the gameplay and menu statistics events, sent by the game's
// components through StatisticsManager::Send. The texts are the server's keys, spelling
// included ("click_virbrate").
#pragma once

struct MainFuncEnv {
    MainFuncEnv() = delete;

    static constexpr const char* TYPE = "main_func_env";

    // ex1: level number (stored level index + 1), decimal.
    static constexpr const char* ACTION_GAME_START = "game_start";
    static constexpr const char* ACTION_GAME_RESTART = "game_restart";

    static constexpr const char* ACTION_DEATH_HIT = "death_hit";
    static constexpr const char* ACTION_DEATH_QUIT = "death_quit";
    static constexpr const char* ACTION_CLICK_RATEUS = "click_rateus";
    static constexpr const char* ACTION_CLICK_LEADERBOARD = "click_leaderboard";

    // ex1: the toggle's new state, "True" or "False".
    static constexpr const char* ACTION_CLICK_VIRBRATE = "click_virbrate";
    static constexpr const char* ACTION_CLICK_SOUND = "click_sound";

    static constexpr const char* ACTION_CLICK_SKIN_SHOP = "click_skin_shop";
    static constexpr const char* ACTION_CLICK_SWITCH_BALL = "click_switch_ball";
    static constexpr const char* ACTION_CLICK_FB_LOGIN = "click_fb_login";
    static constexpr const char* ACTION_FB_LOGIN_SUCCESS = "fb_login_success";
    static constexpr const char* ACTION_FB_LOGOUT = "fb_logout";
    static constexpr const char* ACTION_FB_DIALOG_SHOW = "fb_dialog_show";
    static constexpr const char* ACTION_FB_DIALOG_LOGIN_CLICK = "fb_dialog_login_click";
    static constexpr const char* ACTION_FB_DIALOG_QUIT = "fb_dialog_quit";
};
