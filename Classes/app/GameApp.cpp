/*
 * Owns the single application object and drives its life from start to end. The start entry builds
 * the object, and its constructor wires the dialog factory, the scene table and the host listener,
 * so all three are in place before the launch creates its first scene. The launch then sets up
 * content decryption, the view, the layout globals, the user data, the promotions and the feedback
 * system, in that order, and runs the splash scene. The end entry tears down the engine but leaves
 * the object with its owner, where the next start replaces it.
 */
#include "Classes/app/GameApp.h"

#include <memory>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/crossads/ZeltoCrossAds.h"
#include "Classes/dialogs/DialogFactory.h"
#include "Classes/dialogs/FeedbackSystem.h"
#include "Classes/gui/ZeltoGUI.h"
#include "Classes/host/CreativeWrapperListener.h"
#include "Classes/host/ZeltoAds.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/EncryptManager.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/SceneFlow.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/WorkQueue.h"
#include "engine/platform/View.h"
#include "engine/scene/Director.h"
#include "zelto_settings/BuildSettings.h"

namespace {
std::unique_ptr<GameApp>& appOwner() {
    static std::unique_ptr<GameApp> app;
    return app;
}
} // namespace

extern "C" void zeltoLibraryStart(void* nativeEnv) {
    eng::log("main: zeltoLibraryStart env=%p", nativeEnv);
    // Emptying the owner first destroys the earlier application before the new one is constructed;
    // assignment alone would build the new one while the old still lived.
    appOwner().reset();
    appOwner() = std::make_unique<GameApp>();
}

GameApp* zeltoGameApp() { return appOwner().get(); }

void zeltoLibraryEnd() {
    eng::AudioEngine::end();
    SceneFlow::forgetWaitingScene();
    eng::Director::reset();
    ZeltoRes::releaseSceneSkeletons();
    ZeltoRes::unloadAllSkeletonData();
    // No picture or skeleton is decoded for anyone any more.
    eng::WorkQueue::shutdown();
}

GameApp::GameApp() { installRoutes(); }

void GameApp::installRoutes() {
    ZeltoGUI::setDialogFactory(&createDialogById);
    if (!SceneFlow::install(sceneRoutes()))
        eng::log("GameApp: the scene-flow table is inconsistent; scenes cannot leave");
    CreativeWrapperListener::install();
}

void GameApp::initGLContextAttrs() {
    eng::SurfaceAttributes a;
    a.red = a.green = a.blue = a.alpha = 8;
    a.depth = 24;
    a.stencil = 8;
    a.multisamples = 0;
    setSurfaceAttributes(a);
}

void GameApp::setupDesignResolution() {
    auto* director = eng::Director::getInstance();
    eng::View* view = director->getView();
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, eng::ResolutionPolicy::FIXED_HEIGHT);
    // With the height fixed at 768, a 1280 x 720 window shows about 1365 units of width and stays
    // as it is; 2400 x 1080 would show about 1707, above 1664, and switches to show-all.
    if (view->getVisibleSize().width > kDesignWidth)
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, eng::ResolutionPolicy::SHOW_ALL);
    GlobalVar::winSize = view->getVisibleSize();
    // Half of what the visible area has beyond 1024 x 768: about 1365 x 768 gives roughly (170.7,
    // 0). This must come after the policy is settled, since the policy decides the visible size.
    GlobalVar::relativeSize = eng::Vec2((GlobalVar::winSize.width - kReferenceWidth) * 0.5f,
                                        (GlobalVar::winSize.height - kReferenceHeight) * 0.5f);
}

bool GameApp::applicationDidFinishLaunching() {
    // Key and vector are assembled here, at run time, from the build settings.
    EncryptManager::getInstance()->setEncryptEnabled(true, zelto::settings::contentKey(),
                                                     zelto::settings::contentVector(),
                                                     zelto::settings::encryptFlags());
    auto* director = eng::Director::getInstance();
    // A view that already exists is kept; either way one is set before setupDesignResolution
    // dereferences it.
    if (!director->hasView()) director->setView(std::make_unique<eng::View>("Lorvik Botanza", eng::Size(1280, 720)));
    director->setAnimationInterval(1.0 / 60.0);
    setupDesignResolution();
    ZeltoUserData::init();
    ZeltoCrossAds::initWithPackageName(GlobalVar::jniGetPackageName());
    FeedbackSystem::init();
    director->runWithScene(SceneFlow::create(SceneId::Splash));
    return true;
}

void GameApp::applicationDidEnterBackground() {
    CreativeWrapperListener::onAppPaused();
    ZeltoAds::showAppOpenAdIfReady();
    eng::Director::getInstance()->stopAnimation();
    ZeltoAudio::pauseForBackground();
}

void GameApp::applicationWillEnterForeground() {
    CreativeWrapperListener::onAppResumed();
    eng::Director::getInstance()->startAnimation();
    // Resumes only what was playing when the app went away, as far as the switches allow: the
    // game music that an open dialog paused stays paused until the dialog closes.
    ZeltoAudio::resumeFromBackground();
}
