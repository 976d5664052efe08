#pragma once
// Blocks from a text file (lines "market-type code", CR LF endings) and the
// indicator popups of the tool buttons, filled from "TechList.ini".

#include <functional>
#include <string_view>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CMenu;

// The codes of a block text: each line split at single blanks; a line of
// fewer than two pieces, or whose second piece is empty, is skipped. The
// market type is the first piece's leading digits, the code the second
// piece's first six characters.
std::vector<StockCode> ParseBlockText(std::string_view text);

// Appends the stocks the file names (those the market tables know) to the
// block, each at most once; the block file is made when missing. The file
// is only read. FALSE (after "导入板块失败, 请重试!") when it cannot be opened.
BOOL ImportBlockTextFile(const CString& path, const CString& block);

// Asks for the text file and imports it into the block; command 30276.
void ImportBlockFromText(const CString& block = "自选股");

// The block a page's current report tab names, when the page is a cell of a
// split page with a report table; empty otherwise (the page views install it).
class CQKBaseView;
using ImportTargetFinder = std::function<CString(CQKBaseView* page)>;
void SetImportTargetFinder(ImportTargetFinder finder);
// The block command 30276 imports into: the report tab's block, else "自选股".
CString ImportTargetBlock(CQKBaseView* page);

// The popup of an indicator tool button: one entry per "TechList.ini" key
// with a value in the button's section ("趋势指标" 28775, "摆动指标" 28776,
// "量仓指标" otherwise), text "key<tab>formula", ids 1, 2, 3 ...
BOOL FillTechListMenu(CMenu* popup, UINT buttonId);
