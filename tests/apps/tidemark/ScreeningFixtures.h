#pragma once
// What the screening tests of the running program share: formulas put into
// the root's formula trees, the stocks a simple formula selects worked out
// from the demo's day files, the codes of a block file, and the board's
// rows as the result of a screening shows them.

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/KLineRecord.h"
#include "tests/apps/tidemark/ProgramUnderTest.h"

namespace e2e {

struct ScreeningFormula {
    const char* name;
    const char* fullName;
    const char* source;
};
inline constexpr ScreeningFormula kUpDay{"UPDAY", "收阳", "CLOSE>OPEN;"};
inline constexpr ScreeningFormula kDownDay{"DOWNDAY", "收阴", "CLOSE<OPEN;"};

// The screening formulas of the tree (条件选股.exp), by default UPDAY: the
// day closed above its open.
bool WriteScreeningTree(const std::string& root, std::initializer_list<ScreeningFormula> formulas = {kUpDay});
// A technical indicator put first under the root of 技术指标.exp, before
// the indicators the demo ships.
bool AddTechnicalIndicator(const std::string& root, const ScreeningFormula& formula);

bool ClosedUp(const KLineRecord& last);
bool ClosedDown(const KLineRecord& last);
// The A shares of the demo (six digits, no index) whose last day bar is
// selected, read from the day files of both exchanges.
std::set<std::string> ExpectedHits(const std::string& root, bool (*selects)(const KLineRecord&) = &ClosedUp);

// The codes of a block file: int32 888, then 8-byte codes (market, six characters).
std::optional<std::vector<std::string>> BlockCodes(const std::filesystem::path& path);

// The first row below the board's header: under its red rule; -1 when none.
int BelowBoardHeader(const QImage& s, const XSession::Window& window, int from);
// Rows of the board below its header whose code column holds light text.
int BoardRowsWithText(const QImage& s, const XSession::Window& window, int top);
// Pixels of the board's code column that differ between two screens.
int CodeColumnChanges(const QImage& a, const QImage& b, const XSession::Window& window, int top);

}  // namespace e2e
