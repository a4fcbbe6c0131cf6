#pragma once
// The first scene: the animated studio logo, the content-service pings, the resource checks,
// the first-run extraction with its progress text, the preloads with the loading bar, the
// first-launch language choice, and the cross-fade to the opening.
#include <vector>

#include "Classes/resources/ZeltoRes.h"
#include "Classes/scene/ZeltoScene.h"

namespace eng {
class Sprite;
class Label;
class ProgressTimer;
} // namespace eng

class TKB0700_SceneSplash : public ZeltoScene {
public:
    static eng::Scene* scene();
    static TKB0700_SceneSplash* create();
    bool init() override;
    // The splash has no opening phase: everything runs from the build step.
    void onEnter() override { eng::Layer::onEnter(); }
    void update(float dt) override;
    void describeMembers(SceneMembers& out) const override;

    // Number of extraction attempts before the splash stays on its failure message.
    static constexpr int kMaxExtractionAttempts = 3;
    // The message the splash stays on after the last attempt, for the cause of the failure.
    // The skeletons the launch preloads into the skeleton cache (the scenes after it find them
    // there instead of reading them from disk while they play).
    static const std::vector<const char*>& skeletonPreloads();
    static const char* failureText(ZeltoRes::UnzFailure cause, bool english);

    eng::Sprite* loadingPanel = nullptr;
    eng::ProgressTimer* loadingBar = nullptr;
    eng::Label* statusLabel = nullptr;

    // Values decided by the build step (read by tests).
    bool assetLoaded = false;
    float streakTime = 0;
    int extractionAttempts = 0;
    bool extractionGaveUp = false;

private:
    std::string splashImage(const std::string& name) const;
    void sendPings();
    void buildLogo();
    void decide();
    void startExtraction();
    void startAssetLoading();
    void finish();

    bool markedForExtraction_ = false;
};
