#pragma once
// The scene-flow table: for every scene of this build, where its Next and menu buttons lead,
// its kind (which of its two buttons a frozen scene still obeys) and its screen name. Scenes
// leave by asking the table; none includes the scene it leads to. The application installs the
// rows together with the factories that build each scene (Classes/app/SceneFlowTable.cpp).
//
// A scene that is not built yet has no row. Its callers' rows name where they go meanwhile
// (step 1's Next leads to the menu until step 2 has a row).
#include <string>
#include <vector>

namespace eng {
class Scene;
} // namespace eng

// Every scene of the game, built or not; only the built ones have a row.
enum class SceneId {
    None,
    Splash,
    Opening,
    Menu,
    Step1Rakit,
    Step2Sirkuit,
    Step3Komponen,
    Step4Solder,
    Step5Chip,
    Step6Baterai,
    Step7Bermain,
    Settings,
    More,
    TokoZelto,
    Bye,
};

// Which button a frozen scene still obeys, and what the back key and closing do.
enum class SceneKind {
    Frame,        // splash, opening, farewell, settings, web scenes
    Menu,         // the robot selection menu
    Workshop,     // steps 1 to 5: a frozen scene ignores Next, obeys the menu button
    WorkshopLate, // steps 6 and 7: a frozen scene ignores the menu button, obeys Next
};

struct SceneRoute {
    SceneId id = SceneId::None;
    const char* className = "";  // "TKB0700_SceneStep1Rakit"
    const char* screenName = ""; // logged when the scene is built
    SceneKind kind = SceneKind::Frame;
    SceneId next = SceneId::None;  // nextTarget 1 (and the end of a frame scene)
    SceneId menu = SceneId::None;  // nextTarget 0
    SceneId store = SceneId::None; // nextTarget 3 (the settings scene's store button)
    eng::Scene* (*make)() = nullptr;
};

class SceneFlow {
public:
    // Replaces the table. Rows whose targets have no row of their own are refused (logged):
    // a route must never lead to a scene this build cannot make.
    static bool install(std::vector<SceneRoute> rows);
    static void clear();
    static const std::vector<SceneRoute>& rows();

    // The row of a scene; null when the scene has none.
    static const SceneRoute* find(SceneId id);
    static const SceneRoute* findByClass(const std::string& className);
    // Where a scene leaves to for a nextTarget value (0 menu, 1 next, 3 store); None otherwise.
    static SceneId target(SceneId from, int nextTarget);
    // A fresh scene of that id; null (logged) when it has no row.
    static eng::Scene* create(SceneId id);
    // Replaces the running scene, without an engine transition, by the one `from` leads to for
    // nextTarget. False (nothing happens) when the value leads nowhere.
    static bool leave(SceneId from, int nextTarget);
    // Replaces the running scene by a scene of that id; false when it has no row.
    static bool replaceWith(SceneId id);
    static bool replaceWithCrossFade(SceneId id, float seconds);
};
