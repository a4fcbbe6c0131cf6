/*
 * Drives the launch from the animated logo to the next scene. init() works out whether the
 * resources have to be extracted again, starts the logo and queues a timed sequence that ends in
 * decide(). From there control goes straight to startAssetLoading(), or first through
 * startExtraction(), whose outcome update() polls until it is done, retried or given up. The last
 * step of startAssetLoading() leads to finish(), which settles the language and changes scene. The
 * stored "assetLoaded" flag links one launch to the next: a changed version or archive clears it,
 * a finished extraction sets it.
 */
#include "Classes/frames/TKB0700_SceneSplash.h"

#include <cstdint>

#include "Classes/audio/ZeltoAudio.h"
#include "Classes/host/ZeltoAnalytics.h"
#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/resources/ZeltoRes.h"
#include "Classes/shell/ServiceAddress.h"
#include "Classes/shell/GlobalVar.h"
#include "Classes/shell/SceneFlow.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ClippingRectangleNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"
#include "zelto_settings/BuildSettings.h"

using namespace eng;

namespace {
const std::vector<const char*> kPreloads = {"Review", "DizaByeBye", "DizaResult", "TKB0700_RobotMenu",
                                            "TKB0700_Diza"};
// Has to stay below kPreloads: variables in one source file are initialised in order of
// definition, so above it this would take the size of a vector not yet constructed.
const int kPreloadCount = static_cast<int>(kPreloads.size());
const char* const kLogoSound = "splash/sfx/zeltostudio";
const char* const kArchive = "internal/data/zelto.app";
} // namespace

Scene* TKB0700_SceneSplash::scene() { return sceneWith<TKB0700_SceneSplash>(); }

TKB0700_SceneSplash* TKB0700_SceneSplash::create() {
    return createWithPrefix<TKB0700_SceneSplash>("TKB0700_SceneSplash/");
}

// The "sd_gfx" folder needs both conditions: double resources in use and a device capability code
// of 1. "LogoZelto.png" then becomes "splash/sd_gfx/LogoZelto.png"; otherwise it is
// "splash/hd_gfx/LogoZelto.png".
std::string TKB0700_SceneSplash::splashImage(const std::string& name) const {
    bool low = ZeltoRes::USING_DOUBLE_RESOURCES && GlobalVar::jniGetDeviceCapabilityCode() == 1;
    return std::string("splash/") + (low ? "sd_gfx/" : "hd_gfx/") + name;
}

// Fails only when initScene() fails. A missing image or font does not stop the launch:
// loadingPanel, loadingBar and statusLabel may stay null, so code that uses them has to test them
// first.
bool TKB0700_SceneSplash::init() {
    // No touch and no key listener: the splash never takes input.
    if (!initScene(SceneId::Splash, false, false)) return false;

    sendPings();

    // Version and archive checks decide whether the resources are extracted again.
    std::string version = Application::getVersion();
    // With nothing stored the comparison is against "1.0.0", so a first launch of a version with
    // that very number is not marked here; the archive length below, compared with a default of 0,
    // still marks it.
    if (ZeltoUserData::LoadStringData("APP_VERSION", "1.0.0") != version) {
        ZeltoUserData::SaveStringData("APP_VERSION", version);
        markedForExtraction_ = true;
    }
    auto* fu = FileUtils::getInstance();
    // Without the archive the length check is skipped and the stored length stays as it was.
    if (fu->isFileExist(kArchive)) {
        // The archive's length is what is compared; its size on disk gives it without reading
        // the whole file on the main thread.
        const int64_t length = fu->getFileSize(kArchive);
        if (length != ZeltoUserData::LoadIntData("ZIP_STRING_CHECKER", 0)) {
            ZeltoUserData::SaveIntData("ZIP_STRING_CHECKER", static_cast<int>(length));
            markedForExtraction_ = true;
        }
    }
    if (markedForExtraction_) {
        // Cleared in storage, not just in memory: the new version and length are already saved, so
        // if the app dies before the extraction ends, the next launch sees no change and depends
        // on this flag to extract again. It must also come before assetLoaded is read further
        // down.
        ZeltoUserData::SaveBoolData("assetLoaded", false);
        ZeltoAudio::setMusicEnabled(true);
    }

    // Loaded here, 1.5 s before the sequence below plays it; finish() unloads it.
    ZeltoAudio::preloadEffect(kLogoSound, true);
    buildLogo();

    Vec2 rel = GlobalVar::relativeSize;
    loadingPanel = ZeltoRes::createSprite(splashImage("LoadingBarPanel.png"), true);
    if (loadingPanel) {
        loadingPanel->setPosition(rel.x + 512, rel.y + 180);
        // Flattened to nothing until startAssetLoading() scales it up, so no bar shows during the
        // logo or an extraction. The bar itself is treated the same way.
        loadingPanel->setScaleY(0);
        addChild(loadingPanel, 20);
    }
    if (Sprite* barSprite = ZeltoRes::createSprite(splashImage("LoadingBar.png"), true)) {
        loadingBar = ProgressTimer::create(barSprite);
        loadingBar->setType(ProgressTimer::Type::BAR);
        // The midpoint on the left edge and a change rate of (1, 0) make the bar grow from left to
        // right at full height.
        loadingBar->setMidpoint(Vec2(0, 0.5f));
        loadingBar->setBarChangeRate(Vec2(1, 0));
        loadingBar->setPercentage(0);
        loadingBar->setPosition(rel.x + 512, rel.y + 180);
        loadingBar->setScaleY(0);
        addChild(loadingBar, 21);
    }
    statusLabel = Label::createWithTTF("", "splash/fonts/glen bold.ttf", 20, Size(0, 0), TextHAlignment::CENTER,
                                       TextVAlignment::CENTER);
    if (statusLabel) {
        statusLabel->setPosition(rel.x + 512, 180);
        statusLabel->setTextColor(Color4B(127, 127, 127, 255));
        addChild(statusLabel, 25);
    }

    // The stored flag alone could outlive an extraction that was cut short (a crash, a killed
    // app): the folder must also carry the marker a completed extraction writes last.
    assetLoaded = ZeltoUserData::LoadBoolData("assetLoaded", false) && ZeltoRes::isExtractionComplete();

    // decide() runs 1.5 + (streakTime + 0.25) + 0.25 seconds in; a streakTime of 3.5 gives 5.5 s.
    // buildLogo() has to run before this, because streakTime is read here, while the sequence is
    // being built.
    runAction(Sequence::create({
        DelayTime::create(1.5f),
        CallFunc::create([] { ZeltoAudio::playEffect(kLogoSound, 1.0f, false, true); }),
        DelayTime::create(streakTime + 0.25f),
        CallFunc::create([this] {
            // Shown only when an extraction is coming; with the resources in place the label stays
            // empty.
            if (!assetLoaded && statusLabel) statusLabel->setString("Initializing...");
        }),
        DelayTime::create(0.25f),
        CallFunc::create([this] { decide(); }),
    }));
    return true;
}

// Does nothing without a connection, and "f_st" is cleared only past that test, so a first launch
// made offline leaves the install ping to a later launch that is online. The open ping goes out on
// each online launch. No response handler is set, so the launch never waits for an answer.
void TKB0700_SceneSplash::sendPings() {
    if (!GlobalVar::jniHasInternet()) return;
    auto ping = [](const std::string& path) {
        auto* req = new network::HttpRequest();
        req->setUrl(ServiceAddress::content() + path + "?key=" + zelto::settings::contentApiKey() +
                    "&platform=android&package=" + GlobalVar::jniGetPackageName());
        req->setRequestType(network::HttpRequest::Type::GET);
        network::HttpClient::getInstance()->send(req);
        // Gives up the reference that new created. It follows send(), so the request is still
        // alive when it is handed over.
        req->release();
    };
    auto* store = UserDefault::getInstance();
    if (store->getBoolForKey("f_st", true)) {
        store->setBoolForKey("f_st", false);
        ping("/api/app_install");
    }
    ping("/api/app_open");
}

void TKB0700_SceneSplash::buildLogo() {
    float w = GlobalVar::winSize.width, h = GlobalVar::winSize.height;
    addChild(ColorLayer::create(Color4B(255, 255, 255, 255)), -1);

    // The x of the dividing line below. Each area clips its children at it, which makes the emblem
    // and the words seem to slide out from behind the line. With w = 1024 the split is at 347.
    float split = w * 0.5f - 165;
    auto* leftArea = ClippingRectangleNode::create(Rect(0, 0, split, h));
    auto* rightArea = ClippingRectangleNode::create(Rect(split, 0, w - split, h));
    addChild(leftArea, 1);
    addChild(rightArea, 1);

    // Light streaks sweeping across behind the logo.
    float d = 1.5f;
    // Seven streaks, each starting 0.2 s plus a random part of up to 0.2 s after the one before. d
    // advances even when the image is missing, so the launch timing does not depend on it.
    for (int i = 0; i < 7; ++i) {
        Sprite* streak = ZeltoRes::createSprite(splashImage("GarisZelto.png"), true);
        if (streak) {
            streak->setScale(1, 2);
            streak->setRotation(90);
            streak->setOpacity(155);
            streak->setColor(Color3B::gray());
            // The range is 200 either side of 384, the height at which the emblem and words sit.
            float y = static_cast<float>(Random::intInRange(184, 584));
            streak->setPosition(-streak->getContentSize().width, y);
            addChild(streak, -1);
            // The fade waits 0.35 s and takes 0.15 s, so it ends together with the 0.5 s move.
            streak->runAction(Sequence::create(
                {DelayTime::create(d),
                 Spawn::create({MoveTo::create(0.5f, Vec2(1500, y)),
                                Sequence::create({DelayTime::create(0.35f), FadeTo::create(0.15f, 0)})})}));
        }
        d += 0.2f + 0.2f * Random::float01();
    }
    // d has already moved one gap past the start of the last streak. With random parts from 0 to 1
    // it lies between 1.5 + 7 * 0.2 = 2.9 and 1.5 + 7 * 0.4 = 4.3 seconds.
    streakTime = d;

    if (Sprite* line = ZeltoRes::createSprite(splashImage("GarisZelto.png"), true)) {
        line->setName("divider");
        // Starts 300 above its final height of 384 and drops while fading in, finished at 0.35 s,
        // just when the emblem starts to move.
        line->setPosition(w / 2 - 165, 684);
        line->setOpacity(0);
        line->setScale(1, 1.2f);
        addChild(line, 2);
        line->runAction(Sequence::create(
            {DelayTime::create(0.1f),
             Spawn::create({FadeIn::create(0.15f), EaseSineOut::create(MoveBy::create(0.25f, Vec2(0, -300)))})}));
    }
    if (Sprite* emblem = ZeltoRes::createSprite(splashImage("LogoZelto.png"), true)) {
        // Starts right of the split, where leftArea clips it, and moves 300 left: with w = 1024
        // from 487 to 187.
        emblem->setPosition(w / 2 - 25, 384);
        leftArea->addChild(emblem);
        emblem->runAction(Sequence::create(
            {DelayTime::create(0.35f), EaseSineOut::create(MoveBy::create(0.5f, Vec2(-300, 0)))}));
    }
    const std::pair<const char*, float> words[] = {{"TextZelto.png", w / 2 - 645}, {"TextStudio.png", w / 2 - 345}};
    // Both words start left of the split, clipped by rightArea, and move 650 right: with w = 1024
    // from -133 to 517 and from 167 to 817. They arrive at 1.5 s, when the logo sound plays.
    for (auto& [image, x] : words) {
        if (Sprite* word = ZeltoRes::createSprite(splashImage(image), true)) {
            word->setPosition(x, 384);
            rightArea->addChild(word);
            word->runAction(Sequence::create(
                {DelayTime::create(1.0f), EaseSineOut::create(MoveBy::create(0.5f, Vec2(650, 0)))}));
        }
    }
    if (Sprite* slogan = ZeltoRes::createSprite(splashImage("TextSlogan.png"), true)) {
        slogan->setPosition(w / 2 + 165, 94);
        GlobalVar::setAnchor(slogan, Vec2(0.5f, 1));
        slogan->setOpacity(0);
        addChild(slogan, 2);
        // Waits for the words to arrive, rises 200 while fading in, then flattens to 0.8 of its
        // height and springs back.
        slogan->runAction(Sequence::create({
            DelayTime::create(1.5f),
            Spawn::create({MoveBy::create(0.25f, Vec2(0, 200)), FadeIn::create(0.15f)}),
            ScaleTo::create(0.1f, 1, 0.8f),
            EaseBackOut::create(ScaleTo::create(0.5f, 1)),
        }));
    }
}

// The fork of the launch. assetLoaded was fixed in init() and is not read again later; after an
// extraction update() goes to startAssetLoading() itself.
void TKB0700_SceneSplash::decide() {
    if (assetLoaded) {
        ZeltoRes::getResourcesPath();
        startAssetLoading();
        if (statusLabel) statusLabel->setPositionY(statusLabel->getPositionY() - 40);
    } else {
        startExtraction();
    }
}

// Runs once per attempt, the first from decide() and the others from the retry in update(). The
// attempt is counted before it starts, and each one turns update() back on, since update()
// switches itself off whenever an attempt ends.
void TKB0700_SceneSplash::startExtraction() {
    ++extractionAttempts;
    ZeltoRes::unzipResources();
    scheduleUpdate();
}

void TKB0700_SceneSplash::update(float) {
    // Success is tested first, then failure; only an extraction still running reaches the progress
    // text at the end.
    if (ZeltoRes::getUnzIsDone()) {
        unscheduleUpdate();
        if (statusLabel) statusLabel->setVisible(false);
        // Saved only after a finished extraction; together with the completion marker it lets the
        // next launch go straight to loading.
        ZeltoUserData::SaveBoolData("assetLoaded", true);
        startAssetLoading();
        return;
    }
    bool english = GlobalVar::getLanguage() != LANG_IN;
    if (ZeltoRes::getUnzIsFailed()) {
        // The extraction ended without finishing: tell the user, and try again a few times.
        unscheduleUpdate();
        if (ZeltoRes::getUnzFailure() == ZeltoRes::UnzFailure::NotWritable && ZeltoRes::isExtractionComplete()) {
            // The data folder refuses writes but holds a complete extraction from an earlier run
            // (the store could not say so): the game plays with it and keeps nothing.
            log("ZELTOLOG | the data folder is not writable; playing with the resources already in it");
            if (statusLabel) statusLabel->setVisible(false);
            startAssetLoading();
            return;
        }
        // With a limit of 3, failures at counts 1 and 2 each start another attempt, and the
        // failure at count 3 gives up.
        if (extractionAttempts < kMaxExtractionAttempts) {
            if (statusLabel)
                statusLabel->setString(english ? "Preparation failed, trying again..."
                                               : "Persiapan gagal, mencoba lagi...");
            // update() is already unscheduled here. Left running, it would see the same failure on
            // each frame of the 2 s wait and queue another retry each time.
            runAction(Sequence::create({DelayTime::create(2.0f), CallFunc::create([this] { startExtraction(); })}));
        } else {
            // Final for this run: nothing is scheduled after it, so the splash stays on the
            // message until the app is started again.
            extractionGaveUp = true;
            const ZeltoRes::UnzFailure cause = ZeltoRes::getUnzFailure();
            if (statusLabel) statusLabel->setString(failureText(cause, english));
            log("ZELTOLOG | resource extraction failed %d times (%s); giving up", extractionAttempts,
                ZeltoRes::unzFailureName(cause));
        }
        return;
    }
    // Until the archive is opened there is no count to show; "Initializing..." stays up.
    if (statusLabel && ZeltoRes::unzTotal.load() > 0)
        statusLabel->setString(std::string(english ? "Preparing for first use " : "Menyiapkan untuk pertama kali pakai") +
                               ZeltoRes::getUnzipProgress());
}

const char* TKB0700_SceneSplash::failureText(ZeltoRes::UnzFailure cause, bool english) {
    // Only a failed write is something freeing storage can fix; a folder the game may not write
    // at all is the device's doing; everything else means the game's own archive is missing,
    // damaged or does not match this build, which reinstalling repairs.
    if (cause == ZeltoRes::UnzFailure::NotWritable)
        return english ? "Could not prepare the game. It cannot write its files on this device; freeing space "
                         "will not help.\nPlease restart the device, or reinstall the game."
                       : "Permainan tidak dapat disiapkan. Permainan tidak dapat menulis berkasnya di perangkat ini; "
                         "mengosongkan ruang tidak membantu.\nSilakan mulai ulang perangkat, atau pasang ulang "
                         "permainan.";
    // NotWritable has returned above, so it keeps its own text whatever isStorageFailure() answers
    // for it.
    if (ZeltoRes::isStorageFailure(cause))
        return english ? "Could not prepare the game. Please free some storage and restart."
                       : "Permainan tidak dapat disiapkan. Kosongkan ruang penyimpanan lalu buka kembali.";
    return english ? "Could not prepare the game. Its files are missing or damaged; this is not a storage "
                     "problem.\nPlease reinstall the game."
                   : "Permainan tidak dapat disiapkan. Berkas permainan hilang atau rusak; ini bukan masalah "
                     "ruang penyimpanan.\nSilakan pasang ulang permainan.";
}

// The same list startAssetLoading() walks, so what a caller sees here cannot drift from what is
// loaded.
const std::vector<const char*>& TKB0700_SceneSplash::skeletonPreloads() { return kPreloads; }

void TKB0700_SceneSplash::startAssetLoading() {
    if (loadingPanel) loadingPanel->runAction(EaseSineOut::create(ScaleTo::create(0.15f, 1)));
    if (loadingBar) loadingBar->runAction(EaseSineOut::create(ScaleTo::create(0.15f, 1)));
    for (int i = 0; i < kPreloadCount; ++i) {
        runAction(Sequence::create({DelayTime::create(0.16f + 0.01f * i), CallFunc::create([this, i] {
                                        ZeltoRes::preloadSkeletonData(kPreloads[i], kPreloads[i], 1.0f);
                                        // With five skeletons the bar goes 20, 40, 60, 80, 100.
                                        if (loadingBar) loadingBar->setPercentage(100.0f / kPreloadCount * (i + 1));
                                        // The last entry alone leads on to finish(), so the list
                                        // must not be empty: with no entries the splash would
                                        // never end. The 0.2 s leave the full bar visible for a
                                        // moment.
                                        if (i == kPreloadCount - 1)
                                            runAction(Sequence::create(
                                                {DelayTime::create(0.2f), CallFunc::create([this] { finish(); })}));
                                    })}));
    }
}

void TKB0700_SceneSplash::finish() {
    ZeltoAudio::unloadEffect(kLogoSound, true);
    // "bLang" defaults to true, so the first launch to get this far takes this branch; clearing it
    // sends later launches to the other one.
    if (ZeltoUserData::LoadBoolData("bLang", true)) {
        ZeltoUserData::SaveBoolData("bLang", false);
        if (!GlobalVar::isEqualLanguageCode(GlobalVar::getLanguageCode(GlobalVar::language)))
            GlobalVar::language = LANG_EN;
        ZeltoAnalytics::addParameter("new_language", GlobalVar::language == LANG_EN ? "en" : "id");
        ZeltoAnalytics::addParameter("action_trigger", "first_time_launch_");
        ZeltoAnalytics::addParameter("action_trigger", AnalyticsScreen::CURRENT_SCREEN);
        ZeltoAnalytics::addParameter("item_category", "action");
        ZeltoAnalytics::logEvent("set_language");
        GlobalVar::setLanguage(GlobalVar::language);
    } else {
        GlobalVar::getLanguage();
    }
    // A target of None means there is nowhere to go, and the splash simply stays.
    if (const SceneId next = SceneFlow::target(SceneId::Splash, 1); next != SceneId::None)
        SceneFlow::replaceWithCrossFade(next, 0.25f);
}

// Missing nodes are reported as an empty text and 0 percent, so this can be called whether or not
// the label and bar were created.
void TKB0700_SceneSplash::describeMembers(SceneMembers& out) const {
    ZeltoScene::describeMembers(out);
    out.add("assetLoaded", assetLoaded);
    out.add("streakTime", streakTime);
    out.add("extractionAttempts", extractionAttempts);
    out.add("extractionGaveUp", extractionGaveUp);
    out.add("statusText", statusLabel ? statusLabel->getString() : std::string());
    out.add("loadingPercent", loadingBar ? loadingBar->getPercentage() : 0.0f);
}
