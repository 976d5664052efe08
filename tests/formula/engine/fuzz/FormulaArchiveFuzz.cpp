// Fuzz entry of the formula archives: the input is read as a formula package
// (the formula file header, then records of a kind byte, a formula or a
// combined-condition list in their archive forms, and the tree fields), as
// the formula manager reads one. Whatever loads is described the ways the
// dialogs describe it and copied; then it is written again. Properties:
// nothing crashes or reads outside the data; what was written loads to its
// last byte without an error and writes the very same bytes again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formula/engine/ConditionRecords.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FormulaFileHeader.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "tests/platform/fuzz/FuzzScratch.h"

namespace {

enum : uint8_t { kNoObject = 0, kFormulaEntry = 1, kConditionEntry = 2 };

// One record of a package; the entry is absent for kind 0.
struct PackageRecord {
    std::unique_ptr<CExpValue> entry;
    uint8_t rootType = 0;
    CString name;
    uint8_t level = 0;
    int32_t image = 0;
    int32_t selectedImage = 0;
};

struct Package {
    FormulaFileHeader header;
    bool headerRead = false;
    std::vector<PackageRecord> records;
};

// Loads records until the count is reached or the data fails; the records
// read in full stay. False when the header is not a formula file's.
bool LoadPackage(CArchive& ar, Package& package)
{
    package.header.Serialize(ar);
    package.headerRead = true;
    if (!package.header.IsValid())
        return false;
    for (int32_t i = 0; i < package.header.first; ++i) {
        PackageRecord record;
        uint8_t kind = 0;
        ar >> kind;
        if (kind == kFormulaEntry || kind == kConditionEntry) {
            record.entry = std::make_unique<CExpValue>();
            if (kind == kConditionEntry)
                record.entry->SetFlags(kValueConditionList);
            record.entry->Serialize(ar);
        } else if (kind != kNoObject) {
            throw CArchiveException(CArchiveException::badIndex);
        }
        ar >> record.rootType >> record.name >> record.level >> record.image >> record.selectedImage;
        package.records.push_back(std::move(record));
    }
    return true;
}

void StorePackage(CArchive& ar, Package& package)
{
    package.header.first = static_cast<int32_t>(package.records.size());
    package.header.Serialize(ar);
    for (PackageRecord& record : package.records) {
        if (record.entry)
            record.entry->Serialize(ar);
        else
            ar << static_cast<uint8_t>(kNoObject);
        ar << record.rootType << record.name << record.level << record.image << record.selectedImage;
    }
}

std::vector<uint8_t> Store(Package& package)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        StorePackage(ar, package);
        ar.Close();
    }
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetLength());
}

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

    std::vector<uint8_t> bytes(data, data + size);
    Package package;
    try {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        if (!LoadPackage(ar, package))
            return 0;
    } catch (const CArchiveException&) {
        // A damaged package keeps the records read in full; without its whole
        // header it is no formula file.
        if (!package.headerRead || !package.header.IsValid())
            return 0;
    }
    for (PackageRecord& record : package.records)
        if (record.entry)
            Describe(*record.entry);

    const std::vector<uint8_t> written = Store(package);
    std::vector<uint8_t> copy = written;
    Package again;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    {
        CArchive ar(&file, CArchive::load);
        FUZZ_CHECK(LoadPackage(ar, again));
        ar.Close();
    }
    FUZZ_CHECK(file.GetPosition() == written.size());
    FUZZ_CHECK(again.records.size() == package.records.size());
    FUZZ_CHECK(Store(again) == written);
    return 0;
}
