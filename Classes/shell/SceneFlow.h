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

// What a scene creates that is slow to read and that the launch does not hold for the whole
// run: read in the background while the curtain before it closes.
struct ScenePreload {
    std::vector<std::string> skeletons; // data names, atlas of the same name, scale 1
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
    // Fills in what the scene will create (from the game's globals as they are when the scene
    // before it starts closing); none when null.
    void (*preload)(ScenePreload&) = nullptr;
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
    //
    // The new scene is built at once; its pictures decode in the background (Texture2D), and it
    // replaces the running scene only when they are all decoded and, with a render back end,
    // uploaded, so it never shows with a picture missing. Waiting across frames (see
    // setWaitAcrossFrames) no frame waits for them: the running scene (under its closed curtain)
    // keeps running meanwhile, and a later replacement drops a scene still waiting.
    static bool replaceWith(SceneId id);
    static bool replaceWithCrossFade(SceneId id, float seconds);
    // Starts reading in the background what the scene `from` leads to for nextTarget will need
    // (its row's preload). Scenes call it when they start closing.
    static void prepare(SceneId from, int nextTarget);
    // True while a built scene waits for its pictures.
    static bool isWaitingForPictures();
    // Drops a scene still waiting for its pictures (the game ends).
    static void forgetWaitingScene();
    // Off (the default, for frames stepped by tests, the automation interface and headless
    // runs): a scene whose pictures are still decoding waits for them within the frame it was
    // built in, so the change happens at the same frame in every run. On (frames in real time):
    // it waits frame by frame, uploading a few pictures each frame.
    static void setWaitAcrossFrames(bool on);
    static bool waitsAcrossFrames();
    // Most a frame spends uploading a waiting scene's pictures (after the first one).
    static constexpr double kUploadBudgetMs = 3.0;
};
