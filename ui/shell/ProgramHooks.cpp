/*
 * Connects the drawing code to the rest of the program: InstallProgramHooks hands it the functions
 * below as callbacks. An indicator command goes from its id to a request type, from the title's
 * name to a formula, and then as a request to the opener, here the formula library's dialog.
 * Opening goes through a passed-in function, so the command logic itself doesn't depend on the
 * library.
 */
#include "ui/shell/ProgramHooks.h"

#include <array>

#include "core/RunLog.h"
#include "draw/base/PublicData.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"
#include "draw/panes/CutTechAnalysis.h"
#include "draw/tables/DrawRHKOrderBook.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"
#include "frames/FormulaLibrary.h"
#include "frames/ServerSession.h"
#include "platform/frame/Shell.h"

namespace {

constexpr UINT kCopyData = 28719;
constexpr const char* kUndefinedMark = "-公式未定义";
// Technical indicators first: that is what a figure's title names.
constexpr std::array<uint8_t, 4> kFormulaTypes{1, 2, 4, 8};

CExpression* LookupIn(CSymbolMap* table, const CString& upper, uint8_t type)
{
    CValue* entry = nullptr;
    if (!table || !LookupFormula(table, upper, type, entry) || !entry)
        return nullptr;
    return entry->GetFormula();
}

CExpression* FindByName(const CString& name)
{
    CString upper = name;
    upper.MakeUpper();
    // The type outranks the source: both tables are tried for type 1 before either is asked for
    // type 2. The formula table is searched with the upper-case name.
    for (const uint8_t type : kFormulaTypes) {
        if (CExpression* e = GetPublicData()->FindFormula(name.GetString(), type))
            return e;
        if (CExpression* e = LookupIn(GetFormulaTable(), upper, type))
            return e;
    }
    return nullptr;
}

LRESULT OpenThroughLibrary(ExpressRequest& request)
{
    CFormulaLibrary& library = CFormulaLibrary::Get();
    // The binding is checked at each call, so the hook may be installed before the library is
    // loaded.
    if (!library.IsBound() || !library.openExpress) {
        WriteRunLog("指标命令: 公式库未装入");
        return 0;
    }
    return library.openExpress(0, &request);
}

}  // namespace

int HongKongQuoteRestriction() { return GetHkQuoteDelay(); }

CString CommonIndicatorName(int index) { return GetPublicData()->GetRegisteredName(index); }

CExpression* FindIndicatorFormula(const CString& name)
{
    if (name.IsEmpty())
        return nullptr;
    if (CExpression* e = FindByName(name))
        return e;
    // A title such as "MACD-公式未定义" is tried whole, then as "MACD". A mark at position 0 would
    // leave no name, hence the test for more than 0.
    const int mark = name.Find(kUndefinedMark);
    return mark > 0 ? FindByName(name.Left(mark)) : nullptr;
}

int IndicatorCommandRequestType(UINT id)
{
    switch (id) {
    case 28720: return 0x200;
    case 28721: return 0x300;
    case 28723: return 0x100;
    case 28735: return 0xF00;
    default: return 0;
    }
}

BOOL RunIndicatorCommand(UINT id, const CString& name, const ExpressOpener& open)
{
    const int type = IndicatorCommandRequestType(id);
    if (type == 0 && id != kCopyData)
        return FALSE;
    CExpression* formula = FindIndicatorFormula(name);
    if (!formula)
        return FALSE;
    // The copy command has no request type: it only reports that the formula exists.
    if (type == 0 || !open)
        return TRUE;
    ExpressRequest request(type);
    request.data = formula;
    // The editor shows the name it was asked for beside the formula.
    CString text = formula->GetName();
    if (type == 0x100)
        request.text = const_cast<char*>(text.GetString());
    // The request points into the local text, so the opener must finish with it before returning.
    // Its result is ignored.
    open(request);
    return TRUE;
}

BOOL OpenFigureLink(const CString& link)
{
    if (link.IsEmpty())
        return FALSE;
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, "open", link.GetString(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute reports success with a value above 32.
    return result > 32 ? TRUE : FALSE;
}

void InstallProgramHooks()
{
    SetHongKongRestrictionSource(&HongKongQuoteRestriction);
    SetCommonIndicatorSource(&CommonIndicatorName);
    CTechAnalysisObj::SetCommandRunner(
        [](UINT id, const CString& name) { return RunIndicatorCommand(id, name, &OpenThroughLibrary); });
    CDrawTechKLine::SetLinkOpener(&OpenFigureLink);
}
