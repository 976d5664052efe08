// Fuzz entry of the formula archives: the input is read as a formula package
// file by the package reader (packed behind its header or plain: the formula
// file header, then records of a kind byte, a formula or a combined-condition
// list in their archive forms, and the tree fields), as the formula trees
// read one. Whatever loads is described the ways the dialogs describe it and
// copied; then it is written again. Properties: nothing crashes or reads
// outside the data; what was written loads without an error and writes the
// very same bytes again, and packs and unpacks to itself.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "formula/engine/ConditionRecords.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaFileHeader.h"
#include "formula/engine/FormulaPackage.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "tests/platform/fuzz/FuzzScratch.h"

namespace {

// What the formula manager and the screening dialogs show of an entry.
void Describe(CExpValue& entry)
{
    if (ConditionUnionList* list = entry.GetConditionList()) {
        ConditionUnionList copy;
        copy.CopyFrom(*list);
        const CString label = "label";
        for (const auto& u : list->unions) {
            for (const auto& item : u->items) {
                CString text;
                item->Describe(&text, &label);
                DescribeConditionOperator(item->op);
                int index = 0;
                PeriodName(item->period, &index);
            }
        }
        return;
    }
    CExpression* formula = entry.GetFormula();
    if (!formula)
        return;
    entry.GetKey();
    formula->GetParamPrompts();
    CExpression::ParameterValuesText(formula);
    CString found;
    formula->Search(formula->GetName(), &found, 0xFFFFFFFFu);
    CExpression copy;
    copy.CopyFrom(formula);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static CSymbolMap formulas;
    static CSymbolMap shared;
    static CSymbolMap builtins;
    SetEngineTables(&formulas, &shared, &builtins);

    // A packed file unpacks to its archive; anything else is the archive.
    const std::vector<uint8_t> bytes(data, data + size);
    const std::optional<std::vector<uint8_t>> archive = formula_package::ArchiveOfFile(bytes);
    if (!archive)
        return 0;
    std::optional<std::vector<FormulaPackageRecord>> records = formula_package::ReadArchive(*archive, size % 2 == 1);
    if (!records)
        return 0;
    for (FormulaPackageRecord& record : *records)
        if (record.entry)
            Describe(*record.entry);

    CString name = "fuzz";
    const std::vector<uint8_t> written = formula_package::WriteArchive(name, *records);
    std::optional<std::vector<FormulaPackageRecord>> again = formula_package::ReadArchive(written, false);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->size() == records->size());
    FUZZ_CHECK(formula_package::WriteArchive(name, *again) == written);
    // The packed form reads back to the same archive.
    if (const std::optional<std::vector<uint8_t>> packed = formula_package::BuildExpFileHeader(written)) {
        FUZZ_CHECK(formula_package::CheckExpSignature(packed->data(), packed->size()));
        FUZZ_CHECK(formula_package::ArchiveOfFile(*packed) == written);
    }
    return 0;
}
