#pragma once
// The formula engine's tables, with the whole built-in library registered,
// set up once for a fuzz run as the program sets them up at its start.

#include "core/HostAlloc.h"
#include "formula/builtins/BuiltinRegistry.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"

struct FormulaFuzzTables {
    FormulaFuzzTables()
    {
        SetHostHooks(HostAllocHook, ReleaseTyped);
        SetEngineTables(&formulas, &shared, builtins);
        RegisterBuiltinFunctions(&builtins);
    }
    CSymbolMap formulas;
    CSymbolMap shared;
    CSymbolMap* builtins = new CSymbolMap;  // lives for the whole run
};
