/*
 * Passes typed reads and writes straight to the engine's user-defaults singleton. It holds no
 * state or cache of its own, so code that uses the engine store directly, such as once-only
 * analytics flags, shares the same keys.
 */
#include "Classes/persistence/ZeltoUserData.h"

#include "engine/storage/UserDefault.h"

using eng::UserDefault;

void ZeltoUserData::init() {
    // Opening the store here surfaces a damaged file at launch rather than at the first read.
    UserDefault::getInstance();
}

// The save methods only set the value and request no flush here.
void ZeltoUserData::SaveStringData(const std::string& key, const std::string& value) {
    UserDefault::getInstance()->setStringForKey(key, value);
}
void ZeltoUserData::SaveIntData(const std::string& key, int value) {
    UserDefault::getInstance()->setIntegerForKey(key, value);
}
void ZeltoUserData::SaveBoolData(const std::string& key, bool value) {
    UserDefault::getInstance()->setBoolForKey(key, value);
}
void ZeltoUserData::SaveFloatData(const std::string& key, float value) {
    UserDefault::getInstance()->setFloatForKey(key, value);
}
// The load methods hand the caller's default to the store instead of checking for the key first,
// so each call site chooses its own fallback.
std::string ZeltoUserData::LoadStringData(const std::string& key, const std::string& defaultValue) {
    return UserDefault::getInstance()->getStringForKey(key, defaultValue);
}
int ZeltoUserData::LoadIntData(const std::string& key, int defaultValue) {
    return UserDefault::getInstance()->getIntegerForKey(key, defaultValue);
}
bool ZeltoUserData::LoadBoolData(const std::string& key, bool defaultValue) {
    return UserDefault::getInstance()->getBoolForKey(key, defaultValue);
}
float ZeltoUserData::LoadFloatData(const std::string& key, float defaultValue) {
    return UserDefault::getInstance()->getFloatForKey(key, defaultValue);
}
