#pragma once
// The moving sum of a constant whole window (MA, SUM) as a pass that can
// start again at one of its own blocks: a chart given a pushed quote
// computes the average again from the block holding the changed bar, with
// the running sums that block started from, and gets the values a whole
// pass gives.

#include <cstdint>
#include <vector>

#include "formula/builtins/RoutineKit.h"
#include "formula/builtins/WindowKit.h"

namespace builtin {

// The pass's state before one of its blocks.
struct SlideMark {
    int64_t b0 = 0;
    window::QuickWindowSums<false> quick;
    window::ForwardWindow<window::MomentSums> exact;
};

// The states before each block of the last pass; a pass given them starts
// at the last block that begins at or before resumeAt (from start without
// one), and records the blocks it runs in their place.
struct SlideMarks {
    std::vector<SlideMark> marks;
    int64_t resumeAt = -1;
    // Where the last pass began writing.
    int64_t wroteFrom = 0;
};

// Writes out[start, count) from the sums of the windows [i - w + 1, i] of a
// whole length w >= 2 (sum / divisor for a window with a valid member,
// invalid otherwise). With marks, as said above.
void SlideWholeWindow(const Operand& x, int64_t w, int64_t start, int64_t count, double divisor, CalcValue* out,
                      SlideMarks* marks = nullptr);

}  // namespace builtin
