/*
 * Keeps the game's shared values and the helpers for language, node layout, letters and random
 * picks. initLanguage matches the host's language against the code table and sets defaultLang,
 * which getLanguage then uses as the fallback for the saved choice. initLanguage therefore has to
 * run before the first getLanguage for the host's language to count.
 */
#include "Classes/shell/GlobalVar.h"

#include <cstdlib>

#include "Classes/host/backend/HostBackend.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "engine/base/Random.h"
#include "engine/scene/Node.h"

eng::Size GlobalVar::winSize;
eng::Vec2 GlobalVar::relativeSize;
int GlobalVar::language = LANG_EN;
int GlobalVar::defaultLang = LANG_EN;
int GlobalVar::resultsStar = 0;
int GlobalVar::resultsType = 0;
int GlobalVar::resultsGame = 0;
int GlobalVar::resultsScore = 0;
int GlobalVar::showItem = 0;
int GlobalVar::showStatistic = 0;
int GlobalVar::showTrophy = 0;

void GlobalVar::reset() {
    winSize = eng::Size();
    relativeSize = eng::Vec2();
    language = LANG_EN;
    defaultLang = LANG_EN;
    resultsStar = 0;
    resultsType = 0;
    resultsGame = 0;
    resultsScore = 0;
    showItem = 0;
    showStatistic = 0;
    showTrophy = 0;
}

namespace {
// The position is the LANG_ID value, so entry 6, "KO", belongs to LANG_KO. Keep both lists in the
// same order.
const char* const kLanguageCodes[] = {"IN", "EN", "PT", "VI", "ES", "FR", "KO",
                                      "JA", "RU", "AR", "MS", "TH", "ZH_rHK", "ZH_rTW"};
constexpr int kLanguageCount = sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]);
} // namespace

// ---- language ----

int GlobalVar::getLanguage() {
    language = ZeltoUserData::LoadIntData("USER_LANG", defaultLang);
    ZeltoRes::prefixLang = getLanguageCode(language);
    return language;
}

std::string GlobalVar::getLanguageCode(int index) {
    // Looking up the current language this way re-reads the saved id and refreshes
    // ZeltoRes::prefixLang as a side effect.
    if (index == -1) index = getLanguage();
    if (index < 0 || index >= kLanguageCount) return "EN";
    return kLanguageCodes[index];
}

// Stores the id without a range check. ZeltoRes::prefixLang keeps its old value until getLanguage
// runs again.
void GlobalVar::setLanguage(int id) {
    ZeltoUserData::SaveBoolData("SET_LANG", true);
    language = id;
    ZeltoUserData::SaveIntData("USER_LANG", id);
}

void GlobalVar::initLanguage() {
    // Asks the host about one code at a time and stops at the first match. Without a match both
    // ids keep their values, LANG_EN after launch.
    for (int i = 0; i < kLanguageCount; ++i) {
        if (isEqualLanguageCode(kLanguageCodes[i])) {
            language = i;
            defaultLang = i;
            break;
        }
    }
    ZeltoRes::prefixLang = getLanguageCode(language);
}

// ---- layout ----

void GlobalVar::setAnchor(eng::Node* node, const eng::Vec2& anchor) {
    if (!node) return;
    eng::Vec2 a = node->getAnchorPoint();
    eng::Size s = node->getContentSize();
    eng::Vec2 p = node->getPosition();
    node->setAnchorPoint(anchor);
    // Shifts the position by the anchor change so that the node stays where it was on screen. With
    // width 100, scale 2 and anchor x going from 0 to 0.5, x grows by 0.5 * 100 * 2 = 100.
    // Rotation is not taken into account.
    node->setPosition(p.x + (anchor.x - a.x) * s.width * node->getScaleX(),
                      p.y + (anchor.y - a.y) * s.height * node->getScaleY());
}

void GlobalVar::addChildFromParent(eng::Node* child, eng::Node* parent, bool relativeToCentre) {
    if (!child || !parent) return;
    eng::Size s = parent->getContentSize();
    eng::Vec2 p = child->getPosition();
    parent->addChild(child);
    if (relativeToCentre) {
        // The child's position is read as an offset from the parent's centre: (10, -5) in a 200 by
        // 100 parent becomes (110, 45).
        child->setPosition(s.width / 2 + p.x, s.height / 2 + p.y);
    } else {
        // Here the child's position is in the same space as the parent's. A child at x 320 under a
        // 200 wide parent at x 300 gets 320 - 300 + 100 = 120, which is 20 right of centre if the
        // parent is anchored at its middle and unscaled.
        eng::Vec2 pp = parent->getPosition();
        child->setPosition(p.x - pp.x + s.width / 2, p.y - pp.y + s.height / 2);
    }
}

void GlobalVar::addChildFromParent(eng::Node* child, eng::Node* parent, int zOrder) {
    if (!child || !parent) return;
    eng::Size s = parent->getContentSize();
    eng::Vec2 p = child->getPosition();
    parent->addChild(child);
    child->setPosition(s.width / 2 + p.x, s.height / 2 + p.y);
    child->setLocalZOrder(zOrder);
}

void GlobalVar::addChildFromParent(eng::Node* child, eng::Node* parent, float dx, float dy) {
    if (!child || !parent) return;
    eng::Size s = parent->getContentSize();
    eng::Vec2 p = child->getPosition();
    parent->addChild(child);
    child->setPosition(s.width / 2 + p.x + dx, s.height / 2 + p.y + dy);
}

void GlobalVar::layerCleanup(eng::Node* layer) {
    if (!layer) return;
    layer->stopAllActions();
    layer->unscheduleAllCallbacks();
}

// ---- letters ----

std::string GlobalVar::getAlphabetAtIndex(int index) {
    if (index < 0 || index > 25) return "No Alphabet at current index";
    return std::string(1, static_cast<char>('A' + index));
}

// ---- further helpers ----

int GlobalVar::getRandom(int min, int max) { return eng::Random::intInRange(min, max); }

std::string GlobalVar::getAlphabetRandom(int min, int max) {
    // Clamps to the valid letters, so -3 to 30 becomes 0 to 25. A range wholly outside, such as 30
    // to 40, ends with hi below lo and yields the message text.
    int lo = std::max(min, 0), hi = std::min(max, 25);
    if (hi < lo) return getAlphabetAtIndex(-1);
    return getAlphabetAtIndex(getRandom(lo, hi));
}

void GlobalVar::shuffle(int* array, unsigned count) {
    if (!array || count < 2) return;
    for (unsigned i = 0; i + 1 < count; ++i) {
        // Picks j from i to count - 1. With 4 elements left and RAND_MAX 2147483647 the divisor is
        // 536870912, so the quotient is 0 to 3; the + 1 keeps it from ever reaching 4.
        unsigned j = i + static_cast<unsigned>(std::rand() / (RAND_MAX / static_cast<int>(count - i) + 1));
        int t = array[j];
        array[j] = array[i];
        array[i] = t;
    }
}

eng::Rect GlobalVar::cloneBoundingBoxWithScale(eng::Node* node, float s) {
    eng::Rect r = node->getBoundingBox();
    r.size.width *= s;
    r.size.height *= s;
    return r;
}

eng::Rect GlobalVar::cloneBoundingBoxWithScale(eng::Node* node, float sx, float sy, float dx, float dy) {
    eng::Rect r = node->getBoundingBox();
    // The origin stays put when the size is scaled, so the offset can recentre the box: width 100
    // with sx 0.5 and dx 25 covers 25 to 75 of the old width.
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width *= sx;
    r.size.height *= sy;
    return r;
}

float GlobalVar::getRelativeScale(eng::Node* node, const eng::Size& size) {
    eng::Rect r = node->getBoundingBox();
    // A box at least as wide as the target is fitted by width, 200 to 100 giving 0.5; a narrower
    // one by height, 40 to 80 giving 2. A zero side gives 1 instead of a division by zero.
    if (r.size.width >= size.width) return r.size.width > 0 ? size.width / r.size.width : 1.0f;
    return r.size.height > 0 ? size.height / r.size.height : 1.0f;
}

std::tm GlobalVar::getLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm out{};
    // Fills the caller's own struct, whereas localtime would return a shared static buffer.
    localtime_r(&now, &out);
    return out;
}

// The two host facts the base layer needs (the language at first launch, and the picture set the
// resource loader picks); they ask the host interface directly, which sits below every layer.
bool GlobalVar::isEqualLanguageCode(const std::string& code) {
    // The signature means one Java String in and a boolean out, and must match the Java method
    // exactly.
    return zelto::host::callBool(zelto::host::kCreativeWrapper, "isEqualLanguageCode", "(Ljava/lang/String;)Z",
                                 {code});
}

int GlobalVar::jniGetDeviceCapabilityCode() {
    return zelto::host::callInt(zelto::host::kCreativeWrapper, "getDeviceCapabilityCode", "()I");
}
