// Fuzz entry of the import of legacy formula record tables: a file as the
// user picks it is parsed into records and each record is added to a
// formula table as the formula manager adds it (texts, kind and named
// parameters), then compiled as the manager compiles an imported formula.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formgate/manager/LegacyFormulaImport.h"
#include "formula/engine/CompileError.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "tests/apps/fuzz/FormulaFuzzTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 18))
        return 0;
    static FormulaFuzzTables tables;
    std::vector<LegacyFormulaRecord> records;
    if (ParseLegacyFile(std::span<const uint8_t>(data, size), records) != kLegacyParsed)
        return 0;
    CSymbolMap imported;
    for (const LegacyFormulaRecord& record : records) {
        LegacyPlacement placement;
        bool isNew = false;
        CValue* entry = AddLegacyRecord(&imported, kLegacyReplaceExisting | kLegacyTemporary, record, &placement, &isNew);
        if (CExpression* formula = entry ? entry->GetFormula() : nullptr) {
            ClearCompileErrors();
            formula->ParseFormula(formula->GetSource());
        }
    }
    CSymbolMap::DeleteAll(&imported, false);
    ClearCompileErrors();
    return 0;
}
