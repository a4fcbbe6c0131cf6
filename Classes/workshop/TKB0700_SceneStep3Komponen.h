#pragma once
// Workshop step 3: plugging in the components. One of five boards (chosen with the step's own
// generator) drops in with faint outlines of its components; a belt behind the window of the
// conveyor frame at the bottom brings the components in, shuffled. The child drags each onto
// an outline of the same kind, where it snaps in. When all are in, the conveyor slides away,
// the mini result dialog praises the child and the Next button appears.
//
// Node names a driver can look for: belt pieces, board images and outlines carry their
// component's name ("Component1" …); a plugged-in board image and the belt piece dropped on
// it are renamed "DONE_TEMPEL". describeMembers lists the pieces ("piece.<k>.*", world centre,
// whether it shows in the window and can be picked up) and the places ("slot.<i>.*").
#include <random>
#include <string>
#include <vector>

#include "Classes/workshop/WorkshopStep.h"
#include "engine/base/Types.h"

namespace eng {
class ClippingNode;
class Sprite;
} // namespace eng

class TKB0700_SceneStep3Komponen : public WorkshopStep {
public:
    struct stKomponen {
        std::string name;   // "Component1" … "Component12", also the stem of its images
        eng::Vec2 position; // centre on the board, design coordinates
    };
    struct stDataKomponen {
        std::string image; // the board picture
        std::vector<stKomponen> components;
    };

    static eng::Scene* scene();
    static TKB0700_SceneStep3Komponen* create();
    bool init() override;

    static std::vector<stDataKomponen> boardTable();
    // The board the step's generator chooses (0 … 4 shuffled, the first taken); the same
    // generator then shuffles the belt.
    static int chooseBoard(std::mt19937& rng);

    // ---- state (frozen, nextTarget: 0 menu, 1 step 4, rx, buttonMenu, hintFinger — from the
    // kit) ----
    int placedCount = 0;
    std::vector<stDataKomponen> panels;
    std::vector<eng::Sprite*> componentImages; // board order, hidden until plugged in
    std::vector<eng::Sprite*> plugOutlines;    // board order, opacity 0 except while blinking
    std::vector<eng::Sprite*> conveyorPieces;  // belt order; tag = index here
    std::vector<eng::Sprite*> beltStrips;
    eng::ClippingNode* belt = nullptr;
    eng::Sprite* background = nullptr;
    eng::Sprite* pcbBoard = nullptr;
    eng::Sprite* beltFrame = nullptr;
    eng::Sprite* draggedPiece = nullptr;

    void onEnter() override;
    void playOpening() override;
    void afterOpening() override;
    void Finish();

    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // frozen, nextTarget, board, placedCount, pieceCount, activeTouchId, dragging, completed,
    // hintShown; "piece.<k>.name/.x/.y/.ready" (world centre; ready: in the window, on the belt
    // and still, so a touch there picks it up); "slot.<i>.name/.x/.y" (board order; where a
    // piece of that name is dropped); "proxy.name".
    void describeMembers(SceneMembers& out) const override;

private:
    void buildBoard(const stDataKomponen& data);
    std::vector<std::string> buildPlaces(const stDataKomponen& data);
    void buildBelt(const std::vector<std::string>& names);
    // The drag (the kit's): pieces in the belt's window, dropped on their place on the board.
    eng::Sprite* pieceAt(const eng::Vec2& world) override;
    void pickUp(eng::Sprite* piece, const eng::Vec2& at) override;
    eng::Node* dropTarget() override;
    void acceptDrop(eng::Node* target) override;
    void rejectDrop() override;
    void stopOutlineBlink();
    void dropSettled();
    void complete();
    // Whether a point in the belt's coordinates lies inside the window.
    bool inWindow(const eng::Vec2& beltPoint) const;
    bool pickable(const eng::Sprite* piece) const;

    int board_ = 0;
    bool completed_ = false;
    // The two halves of an accepted drop; input returns when both are over.
    bool proxyBusy_ = false;
    bool shiftBusy_ = false;
};
