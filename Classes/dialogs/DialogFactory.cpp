#include "Classes/dialogs/DialogFactory.h"

#include "Classes/dialogs/TKB0700_DialogMiniResult.h"
#include "Classes/dialogs/TKB0700_DialogParentalGate.h"
#include "Classes/dialogs/TKB0700_DialogResultBintang.h"

// The feedback, rating, invitation and exit dialogs are written alongside; each row joins the
// table as soon as its class's header is in the tree.
#if __has_include("Classes/dialogs/TKB0700_DialogFeedback.h")
#include "Classes/dialogs/TKB0700_DialogFeedback.h"
#define ZELTO_HAS_DIALOG_FEEDBACK 1
#endif
#if __has_include("Classes/dialogs/TKB0700_DialogRating.h")
#include "Classes/dialogs/TKB0700_DialogRating.h"
#define ZELTO_HAS_DIALOG_RATING 1
#endif
#if __has_include("Classes/dialogs/TKB0700_DialogExit.h")
#include "Classes/dialogs/TKB0700_DialogExit.h"
#define ZELTO_HAS_DIALOG_EXIT 1
#endif
#if __has_include("Classes/dialogs/TKB0700_DialogExitAds.h")
#include "Classes/dialogs/TKB0700_DialogExitAds.h"
#define ZELTO_HAS_DIALOG_EXIT_ADS 1
#endif
#if __has_include("Classes/dialogs/TKB0700_DialogInfoAwal.h")
#include "Classes/dialogs/TKB0700_DialogInfoAwal.h"
#define ZELTO_HAS_DIALOG_INFO_AWAL 1
#endif

namespace {
using Maker = eng::Node* (*)();
template <class T> eng::Node* make() { return T::create(); }

struct Row {
    DIALOG_ID id;
    Maker maker;
};

const Row kRows[] = {
#ifdef ZELTO_HAS_DIALOG_FEEDBACK
    {DLG_FEEDBACK, &make<TKB0700_DialogFeedback>},
#endif
#ifdef ZELTO_HAS_DIALOG_RATING
    {DLG_RATING, &make<TKB0700_DialogRating>},
#endif
#ifdef ZELTO_HAS_DIALOG_EXIT
    {DLG_EXIT, &make<TKB0700_DialogExit>},
#endif
#ifdef ZELTO_HAS_DIALOG_EXIT_ADS
    {DLG_EXIT_ADS, &make<TKB0700_DialogExitAds>},
#endif
#ifdef ZELTO_HAS_DIALOG_INFO_AWAL
    {DLG_INFO_AWAL, &make<TKB0700_DialogInfoAwal>},
#endif
    {DLG_PARENTAL_GATE, &make<TKB0700_DialogParentalGate>},
    {DLG_RESULT_BINTANG, &make<TKB0700_DialogResultBintang>},
    {DLG_MINI_RESULT, &make<TKB0700_DialogMiniResult>},
};

const Row* find(DIALOG_ID id) {
    for (const Row& r : kRows)
        if (r.id == id) return &r;
    return nullptr;
}
} // namespace

eng::Node* createDialogById(DIALOG_ID id) {
    const Row* r = find(id);
    return r ? r->maker() : nullptr;
}

bool hasDialogClass(DIALOG_ID id) { return find(id) != nullptr; }
