/*
 * Turns game events into bridge calls, with parameters handed over first and the event name after
 * them. Screen and game events both finish in logEvent, which puts the prefix on the name.
 */
#include "Classes/host/ZeltoAnalytics.h"

#include "Classes/host/HostBridge.h"
#include "engine/storage/UserDefault.h"

void ZeltoAnalytics::addParameter(const std::string& key, const std::string& value) { hostAddParameter(key, value); }

void ZeltoAnalytics::addParameter(const std::string& key, const char* value) {
    // Building a std::string from a null pointer is undefined, so null becomes empty text.
    hostAddParameter(key, std::string(value ? value : ""));
}

void ZeltoAnalytics::addParameter(const std::string& key, int value) { hostAddParameter(key, value); }

// The leading :: picks the bridge function; "exit_app" leaves here as "v4_exit_app".
void ZeltoAnalytics::logEvent(const std::string& name) { ::logEvent((kEventPrefix + name).c_str()); }

void ZeltoAnalytics::logScreen(const std::string& name) {
    AnalyticsScreen::CURRENT_SCREEN = name;
    addParameter(AnalyticsParam::ITEM_CATEGORY, AnalyticsCategory::CATEGORY_SCREEN);
    logEvent(name);
}

void ZeltoAnalytics::logGame(const std::string& event, const std::string& item, bool onlyOnce) {
    if (onlyOnce) {
        // Event "open" with item "map" gives the key "open_map"; once that flag is stored, later
        // calls return before adding parameters.
        std::string key = event + "_" + item;
        auto* store = eng::UserDefault::getInstance();
        if (store->getBoolForKey(key, false)) return;
        store->setBoolForKey(key, true);
    }
    addParameter(AnalyticsParam::ITEM_CATEGORY, AnalyticsCategory::CATEGORY_GAME);
    addParameter(AnalyticsParam::ITEM_NAME, item);
    logEvent(event);
}
