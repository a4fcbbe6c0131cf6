#pragma once
// Builds the dialog class of a dialog kind (the table of dialog kinds and their classes).
#include "Classes/gui/ZeltoGUI.h"

namespace eng {
class Node;
} // namespace eng

// A built, autoreleased dialog layer, or null for DLG_NONE, an unassigned value, a kind whose
// class is not part of this build, or a failed build.
eng::Node* createDialogById(DIALOG_ID id);
// True when createDialogById has a class for the kind in this build.
bool hasDialogClass(DIALOG_ID id);
