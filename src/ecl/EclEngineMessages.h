#pragma once
// What the ECL encode engine says to the tape-deck panel and the ECL panel, and the deck table the
// tape-deck panel fills for it.

#include "platform/win/WinTypes.h"

#include <array>

class VTR;

// Sent to the tape-deck panel at the start of a batch; the payload is a
// std::shared_ptr<EclDeckTable> that the panel fills with its decks.
constexpr win::UINT WM_TAPEDECK_GET_VTRS = 0x419;
// Posted to the tape-deck panel for each clip: Mark In (wParam) and Mark Out (lParam) as frame
// counts, then the clip's VTR # (wParam).
constexpr win::UINT WM_TAPEDECK_SET_MARKS = 0x413;
constexpr win::UINT WM_TAPEDECK_SELECT_VTR = 0x414;
// Posted to the ECL panel: a clip was loaded (wParam its 0-based index), the batch started, the
// batch ended (wParam the index of the clip it ended on).
constexpr win::UINT WM_ECL_CLIP_LOADED = 0x416;
constexpr win::UINT WM_ECL_BATCH_STARTED = 0x417;
constexpr win::UINT WM_ECL_BATCH_FINISHED = 0x418;

// Slot n - 1 holds the deck of V-LAN node n, or null. The panel keeps its decks: the engine takes
// from the table only which nodes hold a deck of the link, and looks each deck up again in the
// link, under its lock, at every use; a deck the panel deletes or rebuilds meanwhile is never
// touched after it has gone.
struct EclDeckTable {
    static constexpr int kSlots = 31;
    std::array<const VTR*, kSlots> decks{};
};
