#pragma once
// The maker's page of other apps in the engine's web view, with the spinning loader while it
// loads. The page signals that it is done by leading to its exit address, which leaves the scene
// for the robot menu. Once a page has loaded, any other address the page goes to opens in the
// system browser and the scene starts afresh (frames inside the page load where they are). The
// back key leaves. No scene of the game opens it.
//
// Node names: "loader", "webView".
#include <string>

#include "Classes/frames/WebPageScene.h"

class TKB0700_SceneMore : public WebPageScene {
public:
    static eng::Scene* scene();
    static TKB0700_SceneMore* create();
    bool init() override;

    std::string address;     // the brand page, with "?lang=en" or "?lang=id"
    std::string exitAddress; // an address containing it leaves the scene

    void onEnter() override;
    void exit();
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    bool shouldStartLoading(const std::string& url) override;
    void didFinishLoading(const std::string& url) override;

    void describeMembers(SceneMembers& out) const override;

private:
    bool isExit(const std::string& url) const;
    bool leaving_ = false;
};
