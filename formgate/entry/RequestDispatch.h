#pragma once
// The request table of PymOpenExpress: the request type selects a manager
// operation or a tool dialog. Services whose windows come with later work
// (the manager's editor and tree, the usage and parameter dialogs, the
// screening, alarm, back-test and analysis dialogs, formula find) are reached
// through one registration point; until a window registers, such a request
// answers its failure value and writes a run-log line.

#include <functional>
#include <optional>

#include "platform/base/WinTypes.h"

class CDlgFormulaMan;
struct ExpressRequest;

enum class ExpressService {
    FormulaUsage,        // 0x2xx: usage text of a formula
    ParamEdit,           // 0x3xx: parameters of a formula
    EmbedTree,           // 0x4xx: a formula picker tree in a host window
    NewFormula,          // 0xFxx: the formula editor on a new formula
    SelectCondition,     // 0x7xx, 0x8xx
    ConditionScreen,     // exact 0x900
    ImportFile,          // exact 0x910
    IndicatorScreen,     // exact 0x920
    IntelligentScreen,   // exact 0x930
    TradeTest,           // exact 0x950
    TradeOptimize,       // exact 0x960
    ConditionScreenAlt,  // 0xAxx
    UnattendedScreen,    // exact 0x980: automatic screening
    BlockAnalysis,       // 0xBxx
    UniteAnalysis,       // 0xCxx
    FindFormula,         // 0xDxx
    AlarmManager,        // 0xExx
    AddToAlarm,          // (type AND 0xF000) = 0x1000, no other service
};

// A service's window: given the first argument of PymOpenExpress and the
// request, returns the request's answer.
using ExpressHandler = std::function<LRESULT(int command, ExpressRequest& request)>;

// Registers (or, with an empty handler, removes) the window of a service.
void RegisterExpressHandler(ExpressService service, ExpressHandler handler);

// The service a request type names; nullopt for the types the manager
// carries out itself and for types that do nothing.
std::optional<ExpressService> ClassifyExpressType(int type);

// What a service answers while it has no window: 0 (null), except the usage
// and parameter requests, which answer 1 when they carry a formula.
LRESULT UnavailableAnswer(ExpressService service, const ExpressRequest& request);

// The whole dispatch of PymOpenExpress for an existing manager.
LRESULT DispatchExpress(CDlgFormulaMan& manager, int command, ExpressRequest& request);
