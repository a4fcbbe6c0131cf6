/*
 * Turns resource names into engine objects: sprites, three-state buttons, labels and particle
 * textures. Picture names go through resolvePath, which adds folders according to the shared
 * static settings, so these must be set before the first load. The multilingual variants put a
 * language folder in front of the name and then follow the same path. The button factories load
 * one sprite per state and hand them to buildButton, which styles the pressed and disabled looks.
 * reset() also clears the skeleton and extraction state that the class's other code works on.
 */
#include "Classes/resources/ZeltoRes.h"

#include "Classes/persistence/ZeltoUserData.h"
#include "Classes/shell/GlobalVar.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Label.h"
#include "engine/scene/MenuButton.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

using namespace eng;

// reset() repeats the launch values of these three settings, so a change here belongs there too.
int ZeltoRes::mode = 0;
bool ZeltoRes::USING_DOUBLE_RESOURCES = false;
std::string ZeltoRes::prefixLang = "EN";

void ZeltoRes::reset() {
    mode = 0;
    USING_DOUBLE_RESOURCES = false;
    prefixLang = "EN";
    unloadAllSkeletonData();
    // Blocks until background skeleton reads still running have finished, because they use the
    // atlas loaders freed here.
    releaseSceneSkeletons();
    // With an empty path, the next getResourcesPath() loads the saved one from the user data
    // again.
    respath.clear();
    unzTotal = 0;
    unzProcessed = 0;
    unzDone = false;
    unzFailed = false;
    unzFailure = static_cast<int>(UnzFailure::None);
    unzWorkers = 0;
    unzTempNames = false;
}

// The resolution folder is put in front last and applies to raw paths too. With double resources
// on and capability code 1, "a.png" becomes "sd_res/gfx/a.png", or "sd_res/a.png" when raw; any
// other code gives "hd_res/".
std::string ZeltoRes::resolvePath(const std::string& name, bool rawPath) {
    std::string path = rawPath ? name : "gfx/" + name;
    if (USING_DOUBLE_RESOURCES) path = (GlobalVar::jniGetDeviceCapabilityCode() == 1 ? "sd_res/" : "hd_res/") + path;
    return path;
}

Sprite* ZeltoRes::createSprite(const std::string& name, bool rawPath) {
    std::string path = resolvePath(name, rawPath);
    auto* fu = FileUtils::getInstance();
    // A missing picture does not stop the call: the flag is saved, creation is still tried, and
    // its result goes to the caller.
    if (!fu->isFileExist(path)) {
        log("HILANG %s", fu->fullPathForFilename(path).c_str());
        // The next launch extracts the resources again.
        ZeltoUserData::SaveBoolData("assetLoaded", false);
    }
    return Sprite::create(path);
}

// Unlike createSprite, this makes no existence check and leaves the "assetLoaded" flag alone.
void ZeltoRes::initSprite(Sprite* sprite, const std::string& name, bool rawPath) {
    if (sprite) sprite->initWithFile(resolvePath(name, rawPath));
}

Vec2 ZeltoRes::getButtonPosition(Sprite* sprite, int alignment) {
    if (!sprite) return Vec2();
    Size s = sprite->getContentSize();
    // The 1 % of the size that shrinking frees; the factor must match the scale in pressLook. A
    // 200 x 100 image leaves dw = 2 and dh = 1, so case 0 shifts it by (1, 0.5) to stay centred
    // and case 2 by (2, 1) to keep its top right corner in place.
    float dw = s.width - 0.99f * s.width, dh = s.height - 0.99f * s.height;
    switch (alignment) {
    case 0: return Vec2(dw / 2, dh / 2);
    case 1: return Vec2(dw / 2, dh);
    case 2: return Vec2(dw, dh);
    case 3: return Vec2(dw, dh / 2);
    case 4: return Vec2(dw, 0);
    case 5: return Vec2(dw / 2, 0);
    case 6: return Vec2(0, 0);
    case 7: return Vec2(0, dh / 2);
    default: return Vec2(0, dh);
    }
}

namespace {

// The pressed look shared by every button: grey, 99 % of the size, stuck to one side.
void pressLook(Sprite* image, int alignment) {
    image->setColor(Color3B::gray());
    image->setScale(0.99f);
    // The image sits inside the button by its lower-left corner.
    image->setAnchorPoint(Vec2(0, 0));
    image->setPosition(ZeltoRes::getButtonPosition(image, alignment));
}

MenuButton* buildButton(Sprite* normal, Sprite* selected, Sprite* disabled, std::function<void(Node*)> callback,
                        int alignment, bool pressNormalImage) {
    // One missing image means no button at all, so callers must expect null.
    if (!normal || !selected || !disabled) return nullptr;
    // When the normal image carries the pressed look, the selected and disabled images stay as
    // loaded. Otherwise the selected image gets it, and the disabled one is greyed at full size.
    if (pressNormalImage) {
        pressLook(normal, alignment);
    } else {
        pressLook(selected, alignment);
        disabled->setColor(Color3B::gray());
    }
    return MenuButton::create(normal, selected, disabled, std::move(callback));
}

} // namespace

MenuButton* ZeltoRes::createButton(const std::string& normalName, const std::string& disabledName,
                                   std::function<void(Node*)> callback, int alignment, bool rawPath,
                                   bool pressNormalImage) {
    // The normal picture is loaded twice because tint, scale and position are set on the sprite
    // itself; a shared sprite would show the pressed look in both states.
    return buildButton(createSprite(normalName, rawPath), createSprite(normalName, rawPath),
                       createSprite(disabledName, rawPath), std::move(callback), alignment, pressNormalImage);
}

MenuButton* ZeltoRes::createButton(const std::string& name, std::function<void(Node*)> callback, int alignment,
                                   bool rawPath) {
    return createButton(name, name, std::move(callback), alignment, rawPath, false);
}

MenuButton* ZeltoRes::createButton(const std::string& name, int alignment, bool rawPath) {
    // The empty callback gives the button something to call when pressed.
    return createButton(name, name, [](Node*) {}, alignment, rawPath, false);
}

Label* ZeltoRes::createLabelTTF(const std::string& text, const std::string& fontFile, float size,
                                const Size& dimensions, int hAlignment, int vAlignment) {
    // The alignment numbers are cast without a range check, so callers must pass values of the
    // engine's enums.
    return Label::createWithTTF(text, fontFile, size, dimensions, static_cast<TextHAlignment>(hAlignment),
                                static_cast<TextVAlignment>(vAlignment));
}

void ZeltoRes::setParticleTexture(ParticleSystem* ps, const std::string& name, bool rawPath) {
    if (!ps) return;
    ps->setTexture(TextureCache::instance().addImage(resolvePath(name, rawPath)));
}

Sprite* ZeltoRes::createSpriteMultilingual(const std::string& name, bool rawPath) {
    // The language folder goes inside "gfx/": with "EN", "ok.png" resolves to
    // "gfx/assets_EN/ok.png". The prefix is read at each call, so sprites made earlier keep their
    // language after a change.
    return createSprite("assets_" + prefixLang + "/" + name, rawPath);
}

MenuButton* ZeltoRes::createButtonMultilingual(const std::string& normalName, const std::string& disabledName,
                                               std::function<void(Node*)> callback, int alignment, bool rawPath,
                                               bool pressNormalImage) {
    return buildButton(createSpriteMultilingual(normalName, rawPath), createSpriteMultilingual(normalName, rawPath),
                       createSpriteMultilingual(disabledName, rawPath), std::move(callback), alignment,
                       pressNormalImage);
}

MenuButton* ZeltoRes::createButtonMultilingual(const std::string& name, std::function<void(Node*)> callback,
                                               int alignment, bool rawPath) {
    return createButtonMultilingual(name, name, std::move(callback), alignment, rawPath, false);
}

MenuButton* ZeltoRes::createButtonMultilingual(const std::string& name, int alignment, bool rawPath) {
    return createButtonMultilingual(name, name, [](Node*) {}, alignment, rawPath, false);
}

void ZeltoRes::loadTexturePack(const std::string& name) {
    // Images are separate files in this game (mode 0); texture packs are not used.
    if (mode == 0) return;
}

void ZeltoRes::unloadTexturePack(const std::string& name) {
    if (mode == 0) return;
}
