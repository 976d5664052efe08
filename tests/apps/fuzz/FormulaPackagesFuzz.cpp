// Fuzz entry of the formula package reader: a package file as a user picks
// it for import, or as a server sends a formula file, is unpacked when it
// carries the packed header, read into records, and each record's formula
// is compiled as the import compiles it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "formula/engine/CompileError.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaPackage.h"
#include "tests/apps/fuzz/FormulaFuzzTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 18))
        return 0;
    static FormulaFuzzTables tables;
    const std::vector<uint8_t> file(data, data + size);
    std::optional<std::vector<uint8_t>> archive = formula_package::ArchiveOfFile(file);
    if (!archive)
        return 0;
    auto records = formula_package::ReadArchive(*archive, true);
    if (!records)
        return 0;
    for (FormulaPackageRecord& record : *records) {
        if (CExpression* formula = record.entry ? record.entry->GetFormula() : nullptr) {
            ClearCompileErrors();
            formula->ParseFormula(formula->GetSource());
        }
    }
    ClearCompileErrors();
    return 0;
}
