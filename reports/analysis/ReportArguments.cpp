/*
 * Builds one-number argument lists for computed columns and looks up built-in routines and
 * catalogue entries, with a fallback for absent ones.
 */
#include "reports/analysis/ReportArguments.h"

#include <memory>
#include <vector>

#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "grid/columns/ColumnCatalogue.h"

namespace {

// The list points at the value beside it, so both must stay in one object that is not copied or
// moved.
struct ReportArgument {
    ExprNode value;
    CalcArgList list;
};

std::vector<std::unique_ptr<ReportArgument>>& ReportValues()
{
    // Each argument has its own heap object, so the list addresses handed out stay valid when the
    // vector grows.
    static std::vector<std::unique_ptr<ReportArgument>> values;
    return values;
}

}  // namespace

CalcArgList* MakeReportArgument(double value)
{
    auto argument = std::make_unique<ReportArgument>();
    argument->value.type = kNodeNumber;
    argument->value.number = value;
    argument->list.Add(&argument->value);
    ReportValues().push_back(std::move(argument));
    return &ReportValues().back()->list;
}

BuiltinRoutine FindReportFunction(const char* name)
{
    CSymbolMap* table = GetBuiltinTable();
    CValue* value = nullptr;
    CString key = name;
    key.MakeUpper();
    if (!table || !table->Lookup(key, value))
        return nullptr;
    CFunExpresion* function = CFunExpresion::FromValue(value);
    return function ? function->GetRoutine() : nullptr;
}

int32_t CatalogueMask(int id, int32_t fallback)
{
    // The tests are on pointers: a style word of 0 is returned as it is, not replaced by the
    // fallback.
    if (GetColumnProperty(id))
        if (const int32_t* style = GetColumnStyleWord(id))
            return *style;
    return fallback;
}

int CatalogueColour(int id)
{
    const ColumnProperty* property = GetColumnProperty(id);
    return property ? property->ColorItemId : -1;
}
