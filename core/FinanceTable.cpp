/*
 * Keeps one process-wide table of finance records by code and moves it to and from a packed file.
 * A load parses into a separate table and swaps it in only when it holds records, while received
 * data goes in through ResetFinanceTable followed by AddFinanceRecord. Lookups hand out pointers
 * into the current table, and the field accessors work on such a record alone, turning a column id
 * into an index of its values.
 */
#include "core/FinanceTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CodeTable.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/SettingTableFile.h"

namespace {

// Keyed by the code text; saved in code order.
using FinanceMap = CodeTable<FinanceRecord>;
// Caps the size asked for up front at 262144 entries, since the record count comes from the file's
// length and may run to millions.
constexpr uint64_t kFirstBlockLimit = 1u << 18;

std::string_view CodeKey(const char* code, size_t size) { return FinanceMap::CodeText(code, size); }

std::unique_ptr<FinanceMap>& Table()
{
    // Starts as null, which differs from an empty table: AddFinanceRecord refuses to work without
    // a table but accepts an empty one.
    static std::unique_ptr<FinanceMap> table;
    return table;
}

CalcValueLayout Value(double v) { return CalcValueLayout{v, nullptr}; }

int SaveFinanceTable(const CString& path)
{
    const FinanceMap* table = Table().get();
    if (!table || table->empty())
        return 0;
    // The zero fill also supplies the header, which loading skips without looking at it. Two
    // records make 8 + 2 * 166 = 340 bytes.
    std::vector<uint8_t> bytes(FINANCE_FILE_HEADER_SIZE + table->size() * sizeof(FinanceFileRecord), 0);
    uint8_t* at = bytes.data() + FINANCE_FILE_HEADER_SIZE;
    table->ForEachInOrder([&at](std::string_view key, const FinanceRecord& record) {
        FinanceFileRecord out{};
        // A key shorter than six characters stays padded with zeros from out{}. The valid flag is
        // not saved; loading sets it to 1 again.
        std::memcpy(out.m_szCode, key.data(), std::min(key.size(), sizeof(out.m_szCode)));
        std::memcpy(out.m_fValues, record.m_fValues, sizeof(out.m_fValues));
        std::memcpy(at, &out, sizeof(out));
        at += sizeof(out);
    });
    ReplaceFileContent(path, bytes);
    return 0;
}

}  // namespace

CString GetFinanceFilePath() { return GetFolderPath(FOLDER_SETTING) + "curfinance.fin"; }

int LoadFinanceFile(const char* path)
{
    const CString standard = GetFinanceFilePath();
    const TableLoadSource source = ChooseTableLoadSource(path, standard);
    if (source.savesStandard)
        return SaveFinanceTable(standard);

    // The file is parsed into a table of its own first: a missing, empty or
    // broken source keeps the records there are.
    std::unique_ptr<FinanceMap> fresh;
    // The first block holds the file's records; a file of more than a market's
    // worth grows the table as its records come.
    auto begin = [&fresh](uint64_t records) {
        fresh = std::make_unique<FinanceMap>(static_cast<size_t>(std::min<uint64_t>(records, kFirstBlockLimit)));
    };
    auto add = [&fresh](const uint8_t* bytes) {
        FinanceFileRecord in;
        std::memcpy(&in, bytes, sizeof(in));
        auto [record, added] = fresh->Emplace(CodeKey(in.m_szCode, sizeof(in.m_szCode)));
        if (!added)
            return;  // the first one wins
        record->m_nValid = 1;
        std::memcpy(record->m_fValues, in.m_fValues, sizeof(record->m_fValues));
    };
    // fresh is still null when the read failed before begin was called. A partly filled one is
    // dropped here too, and the current table stays.
    if (!ReadFileRecords(source.path, FINANCE_FILE_HEADER_SIZE, sizeof(FinanceFileRecord), begin, add) || !fresh ||
        fresh->empty())
        return 0;
    Table() = std::move(fresh);
    // Copied only once the source has proved to hold records. The bytes go over unchanged,
    // repeated codes included, and the outcome does not affect the returned count.
    if (source.imported)
        ReplaceFileWithCopy(standard, source.path);
    return static_cast<int>(Table()->size());
}

FinanceRecord* FindFinanceRecord(const StockCode* code)
{
    if (!code || !Table())
        return nullptr;
    return Table()->Find(CodeKey(code->m_szCode, sizeof(code->m_szCode)));
}

int FreeFinanceMap(BOOL deleteTable)
{
    // Without deleteTable the empty object stays and AddFinanceRecord keeps working; after a reset
    // it returns FALSE until ResetFinanceTable or a successful load makes a new table.
    if (deleteTable)
        Table().reset();
    else if (Table())
        Table()->clear();
    return 0;
}

CalcValueLayout GetFinanceField(const FinanceRecord* record, int columnId)
{
    if (!record)
        return Value(FINANCE_NO_VALUE);
    int index = -1;
    // The two id ranges map to adjoining index ranges: 11151 gives 2 and 11159 gives 10, then
    // 11172 gives 11 and 11199 gives 38, the last of the 39 values.
    if (columnId >= 11151 && columnId <= 11159)
        index = columnId - 11149;
    else if (columnId >= 11172 && columnId <= 11199)
        index = columnId - 11161;
    if (index < 0)
        return Value(FINANCE_NO_VALUE);
    return Value(static_cast<double>(record->m_fValues[index]));
}

CalcValueLayout GetCirculatingShares(const FinanceRecord* record, const StockCode* code)
{
    if (!code)
        return Value(FINANCE_NO_VALUE);
    // Decided before the record is looked at, so an index gives 0 even with a null record.
    if (IsIndexType(code->m_wMarket))
        return Value(0.0);
    int column = GetMarketSubType(code->m_wMarket) == 2 ? FINANCE_COL_B_SHARES : FINANCE_COL_FLOATING_A_SHARES;
    CalcValueLayout v = GetFinanceField(record, column);
    // The marker must pass unscaled, or callers comparing with FINANCE_NO_VALUE would no longer
    // recognise it.
    if (v.m_dValue != FINANCE_NO_VALUE)
        v.m_dValue *= 100.0;
    return v;
}

void ResetFinanceTable()
{
    if (!Table())
        Table() = std::make_unique<FinanceMap>();
    Table()->clear();
}

BOOL AddFinanceRecord(const char* codeText, const FinanceRecord& record)
{
    if (!Table() || !codeText)
        return FALSE;
    // Six is the width of m_szCode in the file record, so a code entered here gets the same key as
    // one loaded from a file.
    auto [entry, added] = Table()->Emplace(CodeKey(codeText, 6));
    if (!added)
        return FALSE;
    *entry = record;
    return TRUE;
}

int GetFinanceRecordCount() { return Table() ? static_cast<int>(Table()->size()) : 0; }
