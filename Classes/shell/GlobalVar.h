/*
 * Gathers the game's shared values and helpers in one class of static members, so callers need no
 * object and all see the same state. Values set by one scene stay for the next until they are
 * overwritten or reset() runs. The language helpers write to that state, while the layout helpers
 * work on the nodes passed to them.
 */
#pragma once
// Game-wide shared state and helpers: language, layout sizes, result values, layout, label and
// letter helpers, and the wrappers of the host calls.
#include <ctime>
#include <string>

#include "engine/base/Types.h"

namespace eng {
class Node;
class Layer;
class Label;
class Sprite;
class MenuButton;
} // namespace eng

// These numbers are saved as the player's choice and index the code table in GlobalVar.cpp.
// Renumbering would change what an existing save means, so a new language goes at the end of both.
enum LANG_ID {
    LANG_IN = 0,
    LANG_EN = 1,
    LANG_PT = 2,
    LANG_VI = 3,
    LANG_ES = 4,
    LANG_FR = 5,
    LANG_KO = 6,
    LANG_JA = 7,
    LANG_RU = 8,
    LANG_AR = 9,
    LANG_MS = 10,
    LANG_TH = 11,
    LANG_ZH_HK = 12,
    LANG_ZH_TW = 13,
};

class GlobalVar {
public:
    static eng::Size winSize;
    static eng::Vec2 relativeSize;
    // getLanguage overwrites this from the saved data, so a direct assignment lasts only until its
    // next call.
    static int language;
    static int defaultLang;
    static int resultsStar;
    static int resultsType;
    static int resultsGame;
    static int resultsScore;
    static int showItem;
    static int showStatistic;
    static int showTrophy;

    // Every member above back to its launch value.
    static void reset();

    // ---- language ----
    static int getLanguage();
    // Pass -1 for the current language; an id outside 0 to 13 gives "EN".
    static std::string getLanguageCode(int index);
    static bool isEqualLanguageCode(const std::string& code);
    static void setLanguage(int id);
    static void initLanguage();

    // ---- layout ----
    static void setAnchor(eng::Node* node, const eng::Vec2& anchor);
    // The type of the third argument picks the overload: true centres the child, while 1 is taken
    // as a z order and also centres it.
    static void addChildFromParent(eng::Node* child, eng::Node* parent, bool relativeToCentre);
    static void addChildFromParent(eng::Node* child, eng::Node* parent, int zOrder);
    static void addChildFromParent(eng::Node* child, eng::Node* parent, float dx, float dy);
    static void addChildNodeToButton(eng::Node* normal, eng::Node* selected, eng::Node* disabled,
                                     eng::MenuButton* button, bool keepPositions, float dx, float dy);
    static void addChildNodeToButton(eng::Label* label, eng::MenuButton* button, bool keepPositions, float dx,
                                     float dy);
    static void addChildNodeToButton(eng::Sprite* sprite, eng::MenuButton* button, bool keepPositions, float dx,
                                     float dy);
    static void layerCleanup(eng::Node* layer);

    // ---- labels and letters ----
    static void setLabelWithValue(eng::Label* label, int value, int digits);
    // Index 0 is "A" and 25 is "Z"; any other index returns a message text, not an empty string.
    static std::string getAlphabetAtIndex(int index);

    // ---- further helpers ----
    static int getRandom(int min, int max);
    static std::string getAlphabetRandom(int min, int max);
    // Reorders in place with std::rand, so std::srand decides the order; null or fewer than two
    // elements is left alone.
    static void shuffle(int* array, unsigned count);
    static eng::Rect cloneBoundingBoxWithScale(eng::Node* node, float s);
    static eng::Rect cloneBoundingBoxWithScale(eng::Node* node, float sx, float sy, float dx, float dy);
    static float getRelativeScale(eng::Node* node, const eng::Size& size);
    static void setLabelTimer(eng::Label* label, int seconds, int fields);
    static std::tm getLocalTime();

    // ---- host calls (implemented with the host bridge in Classes/host/GlobalVarHost.cpp) ----
    static std::string jniGetPackageName();
    static bool jniHasInternet();
    static int jniGetDeviceCapabilityCode();
    static std::string jniGetDeviceModel();
    static std::string jniGetDeviceOSVersion();
    static bool jniIsTablet();
    static void jniOpenOtherApps(const std::string& packageName);
    static void jniShareApp();
    static void jniShowRate();
    static bool isHMSServiceAvailable();
    static void jniShowUrl(const std::string& url);
    static void jniExitApp();
};
