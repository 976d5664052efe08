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

// The same for the sample deviation (STD) of the windows [i - n + 1, i]
// of a whole n: its pass's states before its blocks, so that a pass can
// start again at the block holding the changed bar.
struct MomentMark {
    int64_t b0 = 0;
    window::QuickWindowSums<true> quick;
    window::ForwardWindow<window::MomentSums> exact;
};
struct MomentMarks {
    std::vector<MomentMark> marks;
    int64_t resumeAt = -1;
    int64_t wroteFrom = 0;
};

// Writes out[start, count) with STD(x, n) as the routine does, start being
// at least the first valid member's bar plus n - 1; with marks, as above.
void SlideDeviation(const CalcValue* in, int64_t n, int64_t start, int64_t count, CalcValue* out,
                    MomentMarks* marks);

// Writes out[from, count) with AVEDEV(in, n) of a whole n >= 1 as the routine
// does. A short window's bar comes from its own members alone, so a pass can
// start at any bar; a long window's from the members of its run of bars, so
// a pass starts at the run holding bar from. Returns the first bar written.
int64_t AverageDeviations(const CalcValue* in, int64_t n, int64_t from, int64_t count, CalcValue* out);

}  // namespace builtin
