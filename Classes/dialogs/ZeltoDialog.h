#pragma once
// The part every dialog shares: the frozen flag, the screen log, touch and key listeners that
// take every touch so nothing reaches the scene below, and the one way a dialog leaves,
// closeSelf(), which hands the dialog back to the dialog manager.
//
// A dialog class derives from it, calls initDialog() first in its build step, and overrides
// the handlers it needs. Dialogs are built by ZeltoGUI::showDialog (through the dialog factory).
#include <functional>
#include <string>

#include "Classes/shell/SceneMembers.h"
#include "engine/events/EventListener.h"
#include "engine/scene/Scene.h"

namespace eng {
class Menu;
class MenuButton;
class Sprite;
class Touch;
} // namespace eng

class ZeltoDialog : public eng::Layer {
public:
    ~ZeltoDialog() override;
    bool frozen = false;

    virtual void playOpening() {}
    virtual void afterOpening() { frozen = false; }
    // Default closing: freeze, then afterClosing() (which closes the dialog unless overridden).
    virtual void playClosing();
    virtual void afterClosing() { closeSelf(); }
    void onfreeze() { frozen = true; }
    void unfreeze() { frozen = false; }

    // Touch began takes every touch (returns true) so the scene below never sees it.
    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event) { return true; }
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event) {}
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event) {}
    // A touch the system cancelled (a call, the app leaving) was no tap: it chooses nothing.
    virtual void onTouchCancelled(eng::Touch* touch, eng::Event* event) {}
    virtual void onKeyPressed(eng::KeyCode code, eng::Event* event) {}
    virtual void onKeyReleased(eng::KeyCode code, eng::Event* event) {}

    // True once closeSelf() has run: the dialog is fading out and goes 0.15 s later.
    bool isClosing() const { return closing_; }

    // The dialog's own members for diagnostics and tests; dialogs add theirs after these.
    virtual void describeMembers(SceneMembers& out) const;

protected:
    // The common build part: the engine layer, the screen log (skipped for an empty name),
    // hiding the banner when asked, a swallowing one-by-one touch listener, a keyboard listener
    // and an accelerometer listener that does nothing.
    bool initDialog(const std::string& screenName, bool hideBanner = true);
    // Stops the dialog's actions and calls ZeltoGUI::closeDialog(this). Runs once: a second
    // call (a late tap, a key during the fade) does nothing.
    void closeSelf();
    // The dialogs' entrance: waits `delay`, then fades in while growing back to full size.
    static void popIn(eng::Node* node, float delay);
    // Freezes the dialog, stops its actions, its children's scheduled work and the effects, and
    // closes it (closeSelf).
    void closeAndClean();
    // An in-app action of the player's (rating, sending feedback), logged against the screen on
    // show.
    static void logPlayerAction(const std::string& event);
    // A picture from `file` at `position` on the dialog (none when the picture is missing).
    eng::Sprite* addPicture(const std::string& file, const eng::Vec2& position);
    // A new button menu over the dialog (z 100) at the origin.
    eng::Menu* addButtonMenu();
    // A button from `file` at `position` in `menu` (none when the picture is missing).
    static eng::MenuButton* addButton(eng::Menu* menu, const std::string& file, const eng::Vec2& position,
                                      std::function<void(eng::Node*)> callback);

    eng::EventListenerTouchOneByOne* touchListener_ = nullptr;
    eng::EventListenerKeyboard* keyListener_ = nullptr;
    eng::EventListenerAcceleration* accelListener_ = nullptr;

private:
    bool closing_ = false;
};
