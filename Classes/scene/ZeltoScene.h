#pragma once
// The life cycle every scene of the game shares: the common build part, the opening after the
// curtain (or after 0.05 s), the frozen flag, closing through the curtain, the menu and next
// buttons and the back key. Scene classes derive from it and keep the names of their own.
//
// A scene names itself by its SceneId; its screen name, its kind (the frozen rules of its two
// buttons) and where it leaves to come from the scene-flow table (Classes/shell/SceneFlow.h).
#include <string>

#include "Classes/shell/SceneFlow.h"
#include "Classes/shell/SceneMembers.h"
#include "engine/events/EventListener.h"
#include "engine/scene/Scene.h"

namespace eng {
class MenuButton;
class Touch;
} // namespace eng

class ZeltoScene : public eng::Layer {
public:
    bool frozen = false;
    int nextTarget = 0;
    std::string assetPrefix;
    eng::MenuButton* btnMenu = nullptr;
    eng::MenuButton* btnNext = nullptr;

    // Wraps a fresh layer of class T (tag 1) in an engine scene.
    template <class T> static eng::Scene* sceneWith() {
        eng::Scene* s = eng::Scene::create();
        if (T* layer = T::create()) {
            layer->setTag(1);
            s->addChild(layer);
        }
        return s;
    }
    // Allocates a T, sets its asset prefix, runs init and hands it to the autorelease pool;
    // null when the build fails.
    template <class T> static T* createWithPrefix(const std::string& prefix) {
        T* l = new T();
        l->assetPrefix = prefix;
        if (l->init()) {
            l->autorelease();
            return l;
        }
        delete l;
        return nullptr;
    }

    // Opening after the curtain opened (when the previous scene closed it) or after 0.05 s.
    void onEnter() override;

    virtual void playOpening();
    virtual void afterOpening();
    virtual void playClosing();
    // Replaces the scene by the one the flow table names for nextTarget (nothing for a value
    // that leads nowhere).
    virtual void afterClosing();
    virtual void btnMenuCb(eng::Node* sender);
    virtual void btnNextCb(eng::Node* sender);
    void unfreeze() { frozen = false; }
    // From playClosing until the closed curtain hands over to afterClosing: the scene is on its
    // way out and its buttons do nothing more.
    bool isClosing() const { return closing_; }
    void onfreeze() { frozen = true; }
    // True from on-enter until playOpening starts: the 0.05 s delay or the curtain opening.
    // The scene is not frozen yet then, but its opening has not begun.
    bool isEntering() const { return entering_; }

    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event) { return !frozen; }
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event) {}
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event) {}
    virtual void onTouchCancelled(eng::Touch* touch, eng::Event* event) { onTouchEnded(touch, event); }
    virtual void onKeyPressed(eng::KeyCode code, eng::Event* event) {}
    virtual void onKeyReleased(eng::KeyCode code, eng::Event* event);

    // The scene's own members for diagnostics; scenes add theirs after the common ones.
    virtual void describeMembers(SceneMembers& out) const;

    using Kind = SceneKind;
    SceneId sceneId() const { return sceneId_; }
    Kind kind() const { return kind_; }

protected:
    // The common part of the build step for a scene of the flow table: the engine layer, the
    // screen log with the table's screen name, hiding the banner, the touch listener (unless
    // the scene has none) and the key listener (unless none). Fails (logged) when the scene has
    // no row: a scene the table does not know could not leave.
    bool initScene(SceneId id, bool withTouch, bool withKeys);
    // The same for a scene outside the table (test probes): its screen name given, kind Frame
    // until setKind.
    bool initScene(const std::string& screenName, bool withTouch, bool withKeys);
    // Workshop steps 1 to 5 obey the next button only when not frozen and the menu button
    // always; steps 6 and 7 the other way round.
    void setKind(Kind k) { kind_ = k; }

    eng::EventListenerTouchOneByOne* touchListener_ = nullptr;
    eng::EventListenerKeyboard* keyListener_ = nullptr;

private:
    bool entering_ = false;
    bool closing_ = false;
    SceneId sceneId_ = SceneId::None;
    Kind kind_ = Kind::Frame;
};
