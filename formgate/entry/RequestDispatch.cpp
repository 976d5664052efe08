/*
 * Sorts a request by the bits of its type. What the manager does itself goes straight to its
 * window or its methods; other types are mapped to a service, whose handler is looked up in one
 * static table indexed by the service's value. A service with an empty slot writes a log line and
 * gives a fallback answer instead. The tests run in a fixed order, masks before whole values, so
 * an earlier match decides a type that would fit a later one too.
 */
#include "formgate/entry/RequestDispatch.h"

#include <array>
#include <cstdio>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/manager/DlgFormulaMan.h"
#include "formula/engine/SharedRecords.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT WM_FORMULA_OPEN = 0x468;
// The size follows from the last enumerator, so AddToAlarm must stay last: a service listed after
// it would index past the end of the table.
constexpr size_t kServiceCount = static_cast<size_t>(ExpressService::AddToAlarm) + 1;

// A function's static is built at its first use, so a handler registered while other globals are
// still being constructed finds a ready table.
std::array<ExpressHandler, kServiceCount>& Handlers()
{
    static std::array<ExpressHandler, kServiceCount> handlers;
    return handlers;
}

void LogRequest(const char* what, int type)
{
    char text[128];
    std::snprintf(text, sizeof text, "PymOpenExpress 0x%X: %s", static_cast<unsigned>(type), what);
    LogFormgateError(__FILE__, __LINE__, text);
}

LRESULT RunService(ExpressService service, int command, ExpressRequest& request)
{
    // An empty std::function tests false, so a slot that was never filled and one that was cleared
    // take the same way out.
    if (const ExpressHandler& handler = Handlers()[static_cast<size_t>(service)])
        return handler(command, request);
    LogRequest("this request has no window in this build yet", request.type);
    return UnavailableAnswer(service, request);
}

}  // namespace

void RegisterExpressHandler(ExpressService service, ExpressHandler handler)
{
    Handlers()[static_cast<size_t>(service)] = std::move(handler);
}

LRESULT UnavailableAnswer(ExpressService service, const ExpressRequest& request)
{
    if (service == ExpressService::FormulaUsage || service == ExpressService::ParamEdit)
        return request.data ? 1 : 0;
    return 0;
}

std::optional<ExpressService> ClassifyExpressType(int type)
{
    // Only bits 8 to 11 count here, and higher bits are ignored: 0x1200 gives 0x200 and is
    // FormulaUsage, not AddToAlarm.
    switch (type & 0xF00) {
    case 0x200: return ExpressService::FormulaUsage;
    case 0x300: return ExpressService::ParamEdit;
    case 0x400: return ExpressService::EmbedTree;
    case 0xF00: return ExpressService::NewFormula;
    case 0x100:
    case 0x500:
    case 0x600: return std::nullopt;  // the manager's own
    default: break;
    }
    if (type == EXPRESS_REFRESH_TREES || type == 0x3000)
        return std::nullopt;
    switch (type & 0xF00) {
    case 0x700:
    case 0x800: return ExpressService::SelectCondition;
    case 0x900:
        // Only the exact codes act; 0x901 or 0x1900 do nothing.
        switch (type) {
        case 0x900: return ExpressService::ConditionScreen;
        case 0x910: return ExpressService::ImportFile;
        case 0x920: return ExpressService::IndicatorScreen;
        case 0x930: return ExpressService::IntelligentScreen;
        case 0x950: return ExpressService::TradeTest;
        case 0x960: return ExpressService::TradeOptimize;
        // The program hides its main window for this one: doing nothing
        // would leave it running unseen with nothing to do.
        case 0x980: return ExpressService::UnattendedScreen;
        default: return std::nullopt;
        }
    case 0xA00: return ExpressService::ConditionScreenAlt;
    case 0xB00: return ExpressService::BlockAnalysis;
    case 0xC00: return ExpressService::UniteAnalysis;
    case 0xD00: return ExpressService::FindFormula;
    case 0xE00: return ExpressService::AlarmManager;
    default: break;
    }
    // Reached only when bits 8 to 11 are zero, as the two switches cover every other value. So
    // 0x1005 is AddToAlarm, while 0x1100 has already left with nullopt.
    if ((type & 0xF000) == 0x1000)
        return ExpressService::AddToAlarm;
    return std::nullopt;
}

LRESULT DispatchExpress(CDlgFormulaMan& manager, int command, ExpressRequest& request)
{
    const int type = request.type;
    switch (type & 0xF00) {
    case 0x100:
        // A formula opens in the editor; null only disables the manager's buttons.
        manager.SendMessage(WM_FORMULA_OPEN, 2, reinterpret_cast<LPARAM>(request.data.Formula()));
        return 0;
    case 0x500:
        manager.CreateKeyboardWizard();
        manager.UpdateKeyboardItems(command, &request);
        return 0;
    case 0x600:
        return reinterpret_cast<LRESULT>(manager.ShowKeyboardWizard(command, &request));
    default:
        break;
    }
    if (type == EXPRESS_REFRESH_TREES) {
        manager.SaveTrees();
        return 0;
    }
    if (type == 0x3000)
        return 0;
    if (auto service = ClassifyExpressType(type))
        return RunService(*service, command, request);
    // An inexact 0x9xx type is left out of the log and just answers 0; other types without a
    // service are logged.
    if ((type & 0xF00) != 0x900)
        LogRequest("unknown request type", type);
    return 0;
}
