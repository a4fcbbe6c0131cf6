#pragma once
// Dialogs over the running scene, the curtain transition between scenes, sparkles and the
// trumpet celebration, and the message overlay.
#include <functional>
#include <string>

#include "engine/base/Ref.h"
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
    // The open dialog, the dialog stacked over it, and the overlay: weak handles that empty
    // when their node is destroyed (a replaced scene takes its dialogs with it).
    static eng::WeakRef<eng::Node> _currDialog;
    static eng::WeakRef<eng::Node> _currDialogAdder;
    static eng::WeakRef<eng::Node> _messageOverLay;
    // The one-shot continuation run after the next dialog close or curtain transition. One
    // that refers to a scene or dialog is wrapped in eng::whileAlive, so it does nothing once
    // that node is gone.
    static std::function<void()> _callback;
    static int challengeTarget;
    static DIALOG_ID CURR_DIALOG;
    static DIALOG_ID PREV_DIALOG;
    static bool shouldShowTransition;

    static void showDialog(eng::Node* layer, DIALOG_ID id, bool withBackdrop = true, bool stacked = false);
    // Starts closing a dialog; a dialog already closing is left alone (a second close, from a
    // double tap or a button and the back key, does nothing).
    static void closeDialog(eng::Node* dialog);
    static void resetState();
    // Every member back to its launch value (no dialog, no overlay, no curtain, no pending
    // continuation, no dialog sounds), no dialog remembered as closing, and input delivery on
    // (dialogs and the curtain switch it off). The installed dialog factory stays.
    static void reset();
    // A dialog going away without a close (its scene was replaced while it was open): the
    // manager forgets it, so the next dialog neither touches freed memory nor sees a stale id.
    static void forgetDialog(eng::Node* dialog);

    static void showTransitionIn(eng::Node* layer, bool flag = false);
    static void showTransitionOut(eng::Node* layer);
    // Forgets a curtain that is closing or opening, for a jump that replaces the running scene
    // outright (the automation's goto; the caller stops the old scene's actions, which hold
    // the curtain's continuation): the flag and the pending continuation go, and input delivery
    // is on again, as at the end of a curtain.
    static void cancelTransition();

    static void showPartikel(eng::Node* layer, const eng::Vec2& position, float count, const eng::Vec2& spread);
    static void showPopper(eng::Node* layer, int zOrder);
    static void addBasicUI(eng::Node* layer, bool animated);

    static void showMessageOverlay(const std::string& title, const std::string& message, float duration);
    static void hideMessageOverlay();
    static bool isMessageOverlayShown();

    // Builds the dialog layer of a kind. The application installs the dialogs layer's factory
    // (the manager sits below the dialogs and knows none of them); tests may install their own.
    // With none installed no dialog opens (logged).
    using DialogFactory = std::function<eng::Node*(DIALOG_ID)>;
    static void setDialogFactory(DialogFactory factory);
    static const DialogFactory& dialogFactory();
};
