#pragma once
// Import of the older formula record tables: a file of fixed-layout records,
// one per formula (name, kind, up to four numeric parameters, then a row of
// length-prefixed texts whose start is found by probing for a well-formed
// block of seven numbers).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/CString.h"

class CExpression;
class CSymbolMap;
class CValue;

// A parsed record: views into the file buffer (which must outlive it).
struct LegacyFormulaRecord {
    std::span<const uint8_t> bytes;                 // the whole record
    int32_t kind = 0;
    CString name;
    std::vector<std::span<const uint8_t>> params;   // 32-byte blocks, at most four
    // Each text is a 32-bit length followed by the characters (GBK); empty
    // span when absent. The notes block: 9, five bytes, length, text.
    std::span<const uint8_t> describe;
    std::span<const uint8_t> source;
    std::span<const uint8_t> usage;
    std::span<const uint8_t> notes;
    std::span<const uint8_t> group;
};

// Results of ParseLegacyFile.
enum LegacyFileResult : int {
    kLegacyUnrecognised = 0,  // "不可识别的文件格式"
    kLegacyParsed = 1,
    kLegacyPackage = 2,       // a formula package: the package import takes it
};

// Parses a whole file into records; a record that cannot be parsed is left
// out (with a run-log line) and the others stay.
LegacyFileResult ParseLegacyFile(std::span<const uint8_t> file, std::vector<LegacyFormulaRecord>& out);

// 1 parsed and appended, 0 skipped (kind 1), -1 not parseable. The record
// occupies [start, end) of the file.
int ParseLegacyRecord(std::span<const uint8_t> file, size_t start, size_t end, std::vector<LegacyFormulaRecord>& out);

// Fills a formula from a record: kind, texts and named parameters.
void LoadLegacyRecord(CExpression& formula, const LegacyFormulaRecord& record);

// Where an added formula belongs in the manager's trees.
struct LegacyPlacement {
    CString root;    // "技术指标", "条件选股", "五彩Ｋ线" or "其它"
    uint8_t type = 0;
    CString group;   // the record's group, "其它" when it has none
};

// Option bits of AddLegacyRecord.
enum : uint32_t {
    kLegacyReplaceExisting = 0x1,   // a formula of the same name and kind is replaced
    kLegacyTemporary = 0x8000,      // imported formulas are not stored
};

// Adds the record's formula to the table. Returns the entry (null for a
// record without bytes); `placement` is filled for a new entry (a replaced
// one keeps its place) and `isNew` says which it was.
CValue* AddLegacyRecord(CSymbolMap* table, uint32_t options, const LegacyFormulaRecord& record,
                        LegacyPlacement* placement = nullptr, bool* isNew = nullptr);

// The name followed by "(n)" with the smallest n from 1 whose key (key
// character + name) is not in the table.
CString MakeUniqueFormulaName(const CSymbolMap* table, const CString& name, char keyChar);
