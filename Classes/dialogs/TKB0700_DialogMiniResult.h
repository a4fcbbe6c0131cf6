#pragma once
// The short praise at the end of a workshop step: Diza jumps up with a word of praise, a voice
// says it, and about two seconds later the dialog closes by itself. Taps are taken and ignored.
#include "Classes/dialogs/ZeltoDialog.h"

namespace eng {
class Menu;
} // namespace eng
namespace skel {
class SkeletonAnimation;
} // namespace skel

class TKB0700_DialogMiniResult : public ZeltoDialog {
public:
    static TKB0700_DialogMiniResult* create();
    bool init() override;

    // One row of the praise table (index 1 to 4).
    struct Praise {
        const char* animationIn;
        const char* animationEn;
        const char* narration;
    };
    static const Praise& praiseFor(int index);

    eng::Menu* buttonMenu = nullptr;
    skel::SkeletonAnimation* diza = nullptr;
    // The praise drawn for this dialog (also Diza's tag).
    int praiseIndex = 0;

    void playOpening() override;
    void afterClosing() override;

    void describeMembers(SceneMembers& out) const override;
};
