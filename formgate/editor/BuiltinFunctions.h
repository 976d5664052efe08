#pragma once
// The built-in functions of a table in the table's order, for the lists
// that offer them (the function browser, the editor's insert tree).

#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"

template <class Visit>
void ForEachBuiltinFunction(const CSymbolMap& table, Visit visit)
{
    if (table.HasOrder()) {
        for (int32_t i = 0; i < table.GetOrderSize(); ++i)
            if (CFunExpresion* function = CFunExpresion::FromValue(table.GetOrderAt(i)))
                visit(function);
        return;
    }
    table.ForEach([&](const CString&, CValue* value) {
        if (CFunExpresion* function = CFunExpresion::FromValue(value))
            visit(function);
    });
}
