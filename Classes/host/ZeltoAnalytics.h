#pragma once
// The analytics facade: screens and events go to the host's analytics wrapper. Every event name
// the host receives carries the prefix "v4_".
#include <string>

class AnalyticsEvent {
public:
    inline static const std::string SET_LANGUAGE = "set_language";
    inline static const std::string EXIT_APP = "exit_app";
    inline static const std::string OPEN_REVIEW = "open_review";
    inline static const std::string SHARE_APP = "share_app";
    inline static const std::string CLICKED_EXIT_AD = "clicked_exit_ad";
};

class AnalyticsScreen {
public:
    // The last screen name logged.
    inline static std::string CURRENT_SCREEN = "none_current_screen_recorded";
    inline static const std::string DIALOG_EXIT = "dialog_exit";
    inline static const std::string DIALOG_EXIT_ADS = "dialog_exit_ads";
};

class AnalyticsParam {
public:
    inline static const std::string ACTION_TRIGGER = "action_trigger";
    inline static const std::string ITEM_CATEGORY = "item_category";
    inline static const std::string ITEM_NAME = "item_name";
    inline static const std::string XP_NEW = "xp_new";
    inline static const std::string XP_COUNT = "xp_count";
};

class AnalyticsCategory {
public:
    inline static const std::string CATEGORY_ACTION = "action";
    inline static const std::string CATEGORY_SCREEN = "screen";
    inline static const std::string CATEGORY_GAME = "game";
};

class ZeltoAnalytics {
public:
    static constexpr const char* kEventPrefix = "v4_";

    // The host keeps each parameter for the next event; two with the same key both arrive.
    static void addParameter(const std::string& key, const std::string& value);
    static void addParameter(const std::string& key, const char* value);
    static void addParameter(const std::string& key, int value);
    // Sends "v4_" + name with every parameter added since the previous event.
    static void logEvent(const std::string& name);
    // Remembers the screen in AnalyticsScreen::CURRENT_SCREEN and sends it as an event with
    // "item_category" = "screen".
    static void logScreen(const std::string& name);
    // A game event; with onlyOnce it is sent the first time only (remembered in the engine's
    // user-defaults store under event + "_" + item).
    static void logGame(const std::string& event, const std::string& item, bool onlyOnce);
};
