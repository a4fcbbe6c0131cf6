#pragma once
// Dialogs over the running scene, the curtain transition between scenes, sparkles and the
// trumpet celebration, and the message overlay.
#include <functional>
#include <string>

#include "engine/base/Types.h"

namespace eng {
class Node;
class Layer;
} // namespace eng

enum DIALOG_ID {
    DLG_NONE = 0,
    DLG_FEEDBACK = 1,
    DLG_RATING = 2,
    DLG_EXIT = 7,
    DLG_EXIT_ADS = 8,
    DLG_INFO_AWAL = 9,
    DLG_PARENTAL_GATE = 12,
    DLG_RESULT_BINTANG = 14,
    DLG_MINI_RESULT = 15,
};

class ZeltoGUI {
public:
    static int sDialog;
    static int sThemeDialog;
    static eng::Node* _currDialog;
    static eng::Node* _currDialogAdder;
    static eng::Node* _messageOverLay;
    static std::function<void()> _callback;
    static int challengeTarget;
    static DIALOG_ID CURR_DIALOG;
    static DIALOG_ID PREV_DIALOG;
    static bool shouldShowTransition;

    static void showDialog(eng::Node* layer, DIALOG_ID id, bool withBackdrop = true, bool stacked = false);
    static void closeDialog(eng::Node* dialog);
    static void resetState();
    // A dialog going away without a close (its scene was replaced while it was open): the
    // manager forgets it, so the next dialog neither touches freed memory nor sees a stale id.
    static void forgetDialog(eng::Node* dialog);

    static void showTransitionIn(eng::Node* layer, bool flag = false);
    static void showTransitionOut(eng::Node* layer);

    static void showPartikel(eng::Node* layer, const eng::Vec2& position, float count, const eng::Vec2& spread);
    static void showPopper(eng::Node* layer, int zOrder);
    static void addBasicUI(eng::Node* layer, bool animated);

    static void showMessageOverlay(const std::string& title, const std::string& message, float duration);
    static void hideMessageOverlay();
    static bool isMessageOverlayShown();

    // Builds the dialog layer of a kind; set by the dialogs module so the manager does not
    // depend on every dialog class.
    using DialogFactory = std::function<eng::Node*(DIALOG_ID)>;
    static void setDialogFactory(DialogFactory factory);
};
