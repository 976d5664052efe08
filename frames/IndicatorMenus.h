#pragma once
// Indicators chosen from the tool bars and quick menus: the popups of the
// indicator buttons ("TechList.ini"), the decision items of
// "NewTechList.ini", the formula shortcuts, and the switch to the
// technical-analysis page that comes before an indicator is shown.

#include <functional>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CExpression;
class CMenu;
class CQKBaseView;
class CQKChildFrame;

constexpr UINT TECH_BUTTON_FIRST = 28775;
constexpr UINT TECH_BUTTON_LAST = 28777;
constexpr UINT DECISION_MENU_PLACEHOLDER = 28780;
constexpr UINT DECISION_ITEM_FIRST = 28858;
constexpr UINT DECISION_ITEM_LAST = 28951;
constexpr UINT FORMULA_SHORTCUT_FIRST = 29463;
constexpr UINT FORMULA_SHORTCUT_LAST = 29467;

// The formula names of "NewTechList.ini" in item order: lines between two
// header lines (those holding "[") form a group; a group counts only once a
// header line closes it, so names after the last header never appear.
std::vector<CString> ReadDecisionItems(const CString& path);

// The "制胜决策" popup: emptied, then one item per decision name with ids
// from 28858; the item count.
int FillDecisionMenu(CMenu* menu);

// Sends the formula to the active page frame, which shows it ("Compile Drag
// Data" 4098); nothing for NULL.
void ShowFormula(CExpression* formula);

// Opens (or brings forward) the technical-analysis page with the stock of
// `page` (the frame's active page when NULL). NULL when no frame resulted,
// when that frame is this one, or when it has no page view; else its page.
CQKBaseView* SwitchToTechPage(CQKChildFrame& frame, CQKBaseView* page = nullptr);

// The main frame's bar window the quick popups are placed by (the shell
// installs it); without one they open at the cursor.
void SetMainBarWindowFinder(std::function<HWND()> finder);
HWND FindMainBarWindow();

// Tracks a popup of numbered entries (ids 1, 2, ...) for the frame and
// answers the chosen one, 0 for none. The entries are no commands of the
// frame, so the frame's menu update must not grey them meanwhile.
UINT TrackNumberedPopup(CMenu& popup, const POINT& at, CQKChildFrame& frame);

// The indicator button's popup at the cursor; the chosen formula is shown
// on the technical-analysis page.
void RunTechListPopup(CQKChildFrame& frame, UINT buttonId);
// A decision item: its formula on the technical-analysis page.
void RunDecisionItem(CQKChildFrame& frame, UINT id);
// A formula shortcut (29463-29467): its formula shown when it exists.
void RunFormulaShortcut(UINT id);
