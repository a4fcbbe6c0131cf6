/*
 * Turns a dialog kind into a built layer through one constant table, which both public functions
 * search with the same lookup, so they agree on which kinds are known.
 */
#include "Classes/dialogs/DialogFactory.h"

#include "Classes/dialogs/TKB0700_DialogExit.h"
#include "Classes/dialogs/TKB0700_DialogExitAds.h"
#include "Classes/dialogs/TKB0700_DialogFeedback.h"
#include "Classes/dialogs/TKB0700_DialogInfoAwal.h"
#include "Classes/dialogs/TKB0700_DialogMiniResult.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/dialogs/TKB0700_DialogRating.h"
#include "Classes/dialogs/TKB0700_DialogResultBintang.h"

namespace {
using Maker = eng::Node* (*)();
// Gives each class's create the same signature, with the result as a Node pointer, so one table
// can hold them all.
template <class T> eng::Node* make() {
    return T::create();
}

struct Row {
    DIALOG_ID id;
    Maker maker;
};

// A new dialog needs one row here. If an id appeared twice, the first row would win.
const Row kRows[] = {
    {DLG_FEEDBACK, &make<TKB0700_DialogFeedback>},
    {DLG_RATING, &make<TKB0700_DialogRating>},
    {DLG_EXIT, &make<TKB0700_DialogExit>},
    {DLG_EXIT_ADS, &make<TKB0700_DialogExitAds>},
    {DLG_INFO_AWAL, &make<TKB0700_DialogInfoAwal>},
    {DLG_PARENTAL_GATE, &make<TKB0700_DialogParentalGate>},
    {DLG_RESULT_BINTANG, &make<TKB0700_DialogResultBintang>},
    {DLG_MINI_RESULT, &make<TKB0700_DialogMiniResult>},
};

const Row* find(DIALOG_ID id) {
    for (const Row& r : kRows)
        if (r.id == id)
            return &r;
    return nullptr;
}
} // namespace

eng::Node* createDialogById(DIALOG_ID id) {
    const Row* r = find(id);
    return r ? r->maker() : nullptr;
}

bool hasDialogClass(DIALOG_ID id) {
    return find(id) != nullptr;
}
