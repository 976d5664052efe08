/*
 * Decides where a function command goes and runs it. The dispatcher asks the router for a route,
 * then runs the frame's own action, sends the id to the active cut page, or does the first and
 * then the second. An own action is looked up in the runtime registrations before the built-in
 * table, so a registration overrides a built-in. The remaining functions offer a class-name test,
 * three shared values and the call that opens a formula library window.
 */
#include "frames/FunctionCommands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <utility>

#include "formula/engine/SharedRecords.h"
#include "frames/FormulaLibrary.h"
#include "frames/FrameCommandActions.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Object.h"
#include "platform/window/WinUser.h"

namespace {

using IdRange = std::pair<UINT, UINT>;

// Ids of the main range that neither act nor reach the view.
constexpr std::array kNothing{
    IdRange{30005, 30005}, IdRange{30010, 30010}, IdRange{30015, 30015}, IdRange{30017, 30017},
    IdRange{30026, 30027}, IdRange{30029, 30029}, IdRange{30034, 30035}, IdRange{30085, 30085},
    IdRange{30087, 30087}, IdRange{30112, 30112}, IdRange{30141, 30142}, IdRange{30228, 30228},
    IdRange{30245, 30245}, IdRange{30262, 30262}, IdRange{30266, 30266}, IdRange{30322, 30330},
    IdRange{30332, 30332},
};

// Ids of the main range with an own action.
constexpr std::array kOwn{
    IdRange{30006, 30009}, IdRange{30011, 30014}, IdRange{30016, 30016}, IdRange{30018, 30025},
    IdRange{30028, 30028}, IdRange{30030, 30033}, IdRange{30054, 30063}, IdRange{30066, 30068},
    IdRange{30072, 30080}, IdRange{30082, 30084}, IdRange{30086, 30086}, IdRange{30088, 30096},
    IdRange{30100, 30100}, IdRange{30104, 30111}, IdRange{30113, 30113}, IdRange{30123, 30131},
    IdRange{30135, 30140}, IdRange{30143, 30157}, IdRange{30184, 30203}, IdRange{30206, 30216},
    IdRange{30219, 30219}, IdRange{30224, 30227}, IdRange{30229, 30233}, IdRange{30235, 30239},
    IdRange{30241, 30244}, IdRange{30249, 30250}, IdRange{30254, 30256}, IdRange{30259, 30260},
    IdRange{30264, 30265}, IdRange{30267, 30270}, IdRange{30272, 30277}, IdRange{30280, 30281},
    IdRange{30331, 30331}, IdRange{30334, 30337},
};

// Ids that open a menu-page item and then reach the view as well.
constexpr std::array kOwnThenToView{IdRange{30097, 30099}, IdRange{30101, 30103}};

// Both ends of a range count, and the scan does not rely on order, so the tables need not be
// sorted.
template <size_t N>
bool InRanges(const std::array<IdRange, N>& ranges, UINT id)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [id](const IdRange& r) { return id >= r.first && id <= r.second; });
}

std::map<UINT, FunctionCommandHandler>& Registered()
{
    static std::map<UINT, FunctionCommandHandler> handlers;
    return handlers;
}

void RunOwnAction(CQKChildFrame& frame, UINT id)
{
    if (auto it = Registered().find(id); it != Registered().end()) {
        // A copy: the handler may register or remove commands while it runs.
        const FunctionCommandHandler handler = it->second;
        handler(frame, id);
        return;
    }
    // An id with neither a registration nor a built-in action does nothing.
    if (const FunctionCommandHandler* builtIn = FindBuiltInFunctionCommand(id))
        (*builtIn)(frame, id);
}

void ForwardToView(CQKChildFrame& frame, UINT id)
{
    CQKBaseView* view = frame.GetActiveBaseView();
    // A page of another class gets nothing. SendMessage returns once the page has handled the
    // command, so the caller resumes after that work.
    if (view && ::IsWindow(view->m_hWnd) && IsKindOfClassName(view, "CViewCutPage"))
        view->SendMessage(WM_COMMAND, id, 0);
}

}  // namespace

FunctionCommandRoute GetFunctionCommandRoute(UINT id)
{
    // These ids are tested before the range check, so they route as own actions whether or not
    // they lie inside the main range.
    if (id == FINANCE_CHART_FIRST || id == KLINE_MAINTENANCE_ID || id == MULTI_DAY_TREND_ID || (id >= INDEX_TREND_FIRST && id <= INDEX_TREND_LAST))
        return FunctionCommandRoute::Own;
    if (id < FUNCTION_COMMAND_FIRST || id > FUNCTION_COMMAND_LAST)
        return FunctionCommandRoute::Nothing;
    // 30112 stops here, although its neighbours 30111 and 30113 have own actions.
    if (InRanges(kNothing, id))
        return FunctionCommandRoute::Nothing;
    if (InRanges(kOwnThenToView, id))
        return FunctionCommandRoute::OwnThenToView;
    if (InRanges(kOwn, id))
        return FunctionCommandRoute::Own;
    // The view is the fallback: leaving an id of the range out of all three tables sends it there.
    return FunctionCommandRoute::ToView;
}

void RegisterFunctionCommand(UINT id, FunctionCommandHandler handler)
{
    if (handler)
        Registered()[id] = std::move(handler);
    else
        Registered().erase(id);
}

void RegisterFunctionCommandRange(UINT first, UINT last, const FunctionCommandHandler& handler)
{
    // Each id stores its own copy of the handler and can later be replaced or erased singly; a
    // first above last registers nothing.
    for (UINT id = first; id <= last; ++id)
        RegisterFunctionCommand(id, handler);
}

bool IsFunctionCommandRegistered(UINT id) { return Registered().count(id) != 0; }

bool RunRegisteredCommand(CQKChildFrame& frame, UINT id)
{
    // The route and the built-in table play no part here; false tells the caller that the id has
    // no registration.
    auto it = Registered().find(id);
    if (it == Registered().end())
        return false;
    const FunctionCommandHandler handler = it->second;
    handler(frame, id);
    return true;
}

bool HasBuiltInFunctionCommand(UINT id) { return FindBuiltInFunctionCommand(id) != nullptr; }

void DispatchFunctionCommand(CQKChildFrame& frame, UINT id)
{
    const FunctionCommandRoute route = GetFunctionCommandRoute(id);
    // The action runs before the view is fetched, so if it switches pages, the command is
    // forwarded to the page active afterwards.
    if (route == FunctionCommandRoute::Own || route == FunctionCommandRoute::OwnThenToView)
        RunOwnAction(frame, id);
    if (route == FunctionCommandRoute::ToView || route == FunctionCommandRoute::OwnThenToView)
        ForwardToView(frame, id);
}

bool IsKindOfClassName(const CObject* object, const char* className)
{
    if (!object || !className)
        return false;
    // The walk starts at the object's own class and climbs its bases, so a class derived from the
    // named one matches too. Names are compared as text, so the caller does not need the class
    // declaration.
    for (const CRuntimeClass* cls = object->GetRuntimeClass(); cls; cls = cls->m_pBaseClass) {
        if (cls->m_lpszClassName && std::strcmp(cls->m_lpszClassName, className) == 0)
            return true;
    }
    return false;
}

int& GeneratedInputFlag()
{
    // Returned by reference so that callers read and set the same flag; it starts at 0.
    static int flag = 0;
    return flag;
}

uint32_t& FormulaCalcOptions()
{
    static uint32_t options = 0;
    return options;
}

CPtrArray*& SharedStockRange()
{
    // The slot holds a bare pointer, null at first; assigning another array does not free the
    // previous one.
    static CPtrArray* range = nullptr;
    return range;
}

HWND OpenFormulaRequest(int type, const char* text, ExpressData data, int argument, HWND owner)
{
    CFormulaLibrary& library = CFormulaLibrary::Get();
    if (!library.IsBound() || !library.openExpress)
        return nullptr;
    // The request carries the address of this local string, so the text is valid only until this
    // function returns. A null text is passed as a null pointer, an empty one as a pointer to an
    // empty string.
    CString caption = text ? text : "";
    ExpressRequest request(type);
    request.text = text ? &caption : nullptr;
    request.data = data;
    request.argument = argument;
    // The library keys windows by the low 32 bits of their handles.
    request.owner = static_cast<int32_t>(reinterpret_cast<intptr_t>(owner));
    return reinterpret_cast<HWND>(library.openExpress(0, &request));
}
