/*
 * Reads a legacy binary formula file in two stages. ParseLegacyFile walks the table of record ends
 * and has ParseLegacyRecord split each record into its fields; AddLegacyRecord later turns one
 * such record into a CExpression held by an entry of the symbol table. Parsed records hold spans
 * into the file's bytes, so that buffer must outlive them. The name is converted from GBK to UTF-8
 * while parsing, the other texts only when they are loaded into a formula. A damaged record is
 * logged and skipped, and the walk goes on with the next.
 */
#include "formgate/manager/LegacyFormulaImport.h"

#include <cmath>
#include <cstring>
#include <string>

#include "formgate/entry/FormgateGlobals.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/Expression.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/TextEncoding.h"

namespace {

constexpr int32_t kPackageVersion = 100001001;
constexpr size_t kTableStart = 20;
constexpr size_t kNameOffset = 8;
constexpr size_t kNameSize = 18;
constexpr size_t kParamCountOffset = 26;
constexpr size_t kParamsOffset = 30;
constexpr size_t kParamBlockSize = 32;
constexpr size_t kMaxParams = 4;
constexpr size_t kNumberBlockSize = 32;
constexpr int32_t kNotesMarker = 9;
constexpr size_t kNotesHeader = 13;  // marker, five bytes, length

// Does no bounds check, so callers make one first. The copy is needed because fields lie at
// unaligned offsets such as 26.
int32_t ReadInt(std::span<const uint8_t> bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

float ReadFloat(std::span<const uint8_t> bytes, size_t at)
{
    float value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// A count followed by seven non-negative floats, the count equal to the
// number of non-zero ones (none of them below 1e-7).
bool IsNumberBlock(std::span<const uint8_t> record, size_t at)
{
    if (at + kNumberBlockSize > record.size())
        return false;
    int nonZero = 0;
    for (size_t i = 0; i < 7; ++i) {
        const float value = ReadFloat(record, at + 4 + 4 * i);
        if (value == 0.0f)
            continue;
        // Written as a negated comparison so that NaN fails too; negative values and infinity are
        // also refused.
        if (!(value >= 1e-7f) || !std::isfinite(value))
            return false;
        ++nonZero;
    }
    return ReadInt(record, at) == nonZero;
}

// A length-prefixed text at `at`; false when it does not fit.
bool TakeText(std::span<const uint8_t> record, size_t& at, std::span<const uint8_t>& text)
{
    if (at + 4 > record.size())
        return false;
    const int32_t length = ReadInt(record, at);
    if (length < 0 || static_cast<size_t>(length) > record.size() - at - 4)
        return false;
    // The span keeps its four length bytes, which is why TextOf is given a header of 4 and why an
    // empty text has size 4, not 0.
    text = record.subspan(at, 4 + static_cast<size_t>(length));
    at += text.size();
    return true;
}

// Works like TakeText, but the length sits at offset 9, behind the marker and five more bytes, and
// the span keeps all 13 header bytes.
bool TakeNotes(std::span<const uint8_t> record, size_t& at, std::span<const uint8_t>& notes)
{
    if (at + kNotesHeader > record.size())
        return false;
    const int32_t length = ReadInt(record, at + 9);
    if (length < 0 || static_cast<size_t>(length) > record.size() - at - kNotesHeader)
        return false;
    notes = record.subspan(at, kNotesHeader + static_cast<size_t>(length));
    at += notes.size();
    return true;
}

// The three texts and the notes block from `at`.
bool TakeTexts(std::span<const uint8_t> record, size_t at, LegacyFormulaRecord& parsed, size_t& end)
{
    if (!TakeText(record, at, parsed.describe) || !TakeText(record, at, parsed.source) ||
        !TakeText(record, at, parsed.usage) || !TakeNotes(record, at, parsed.notes))
        return false;
    end = at;
    return true;
}

CString TextOf(std::span<const uint8_t> text, size_t header)
{
    if (text.size() <= header)
        return CString();
    const auto* chars = reinterpret_cast<const char*>(text.data() + header);
    return CString(GbkToUtf8(std::string_view(chars, text.size() - header)));
}

// A table key is this character followed by the name, so kinds 3 and 4 compete for the same names,
// while a formula of kind 0 may share a name with either.
char KeyCharOfKind(int32_t kind)
{
    if (kind == 3 || kind == 4)
        return '1';
    if (kind == 5)
        return '4';
    return '3';
}

LegacyPlacement PlacementOf(const LegacyFormulaRecord& record)
{
    LegacyPlacement placement;
    switch (record.kind) {
    case 0: placement = {"条件选股", kFormulaScreening, ""}; break;
    case 3:
    case 4: placement = {"技术指标", kFormulaTechnical, ""}; break;
    case 5: placement = {"五彩Ｋ线", kFormulaColourKLine, ""}; break;
    default: placement = {"其它", kFormulaTechnical, ""}; break;
    }
    placement.group = record.group.empty() ? CString("其它") : TextOf(record.group, 4);
    return placement;
}

}  // namespace

// Returns 1 after appending a record, 0 for kind 1, which is skipped without being an error, and
// -1 for a damaged record. The result is built in a local and moved to out at the end, so out is
// unchanged in the last two cases.
int ParseLegacyRecord(std::span<const uint8_t> file, size_t start, size_t end, std::vector<LegacyFormulaRecord>& out)
{
    if (start > end || end > file.size())
        return -1;
    const std::span<const uint8_t> record = file.subspan(start, end - start);
    if (record.size() < 8)
        return -1;
    const int32_t kind = ReadInt(record, 4);
    if (kind == 1)
        return 0;
    if (record.size() <= kParamsOffset)
        return -1;

    LegacyFormulaRecord parsed;
    parsed.bytes = record;
    parsed.kind = kind;
    const auto* name = reinterpret_cast<const char*>(record.data() + kNameOffset);
    // The name may fill all 18 bytes without a terminating zero, so strnlen bounds its length.
    parsed.name = CString(GbkToUtf8(std::string_view(name, strnlen(name, kNameSize))));

    const int32_t count = ReadInt(record, kParamCountOffset);
    if (count < 0)
        return -1;
    // At most four blocks are kept: a count of 7 makes the search below start at 30 + 4 * 32 =
    // 158.
    const size_t taken = std::min<size_t>(static_cast<size_t>(count), kMaxParams);
    if (kParamsOffset + taken * kParamBlockSize > record.size())
        return -1;
    for (size_t i = 0; i < taken; ++i)
        parsed.params.push_back(record.subspan(kParamsOffset + i * kParamBlockSize, kParamBlockSize));

    // The number block: well-formed here and not one byte further on.
    size_t number = kParamsOffset + taken * kParamBlockSize;
    // Zero bytes alone are well-formed, since a count of 0 matches seven zero floats. In a run of
    // zeros many offsets would therefore pass, and the test one byte further on moves the scan to
    // the last of them.
    while (number + kNumberBlockSize <= record.size() &&
           !(IsNumberBlock(record, number) && !IsNumberBlock(record, number + 1)))
        ++number;
    if (number + kNumberBlockSize > record.size())
        return -1;

    size_t textsEnd = 0;
    // The texts start 32 or 28 bytes after the number block's start. The first layout is tried on
    // a copy, because TakeTexts may fill some fields before it fails, and it counts only when its
    // notes begin with the marker; otherwise the second layout is tried on the untouched record.
    LegacyFormulaRecord first = parsed;
    const bool firstFits = TakeTexts(record, number + 32, first, textsEnd);
    if (firstFits && ReadInt(first.notes, 0) == kNotesMarker) {
        parsed = std::move(first);
    } else if (!TakeTexts(record, number + 28, parsed, textsEnd)) {
        return -1;
    }

    // The group follows the notes; three words 0, 8, 784 (or nothing) mean none.
    if (textsEnd + 12 <= record.size() && ReadInt(record, textsEnd) == 0 && ReadInt(record, textsEnd + 4) == 8 &&
        ReadInt(record, textsEnd + 8) == 784) {
        parsed.group = {};
    } else if (textsEnd + 4 <= record.size()) {
        size_t at = textsEnd;
        // With four or more bytes left, a group text that does not fit rejects the whole record;
        // one to three leftover bytes are ignored.
        if (!TakeText(record, at, parsed.group))
            return -1;
        if (parsed.group.size() == 4)
            parsed.group = {};  // an empty group name is no group
    }
    out.push_back(std::move(parsed));
    return 1;
}

LegacyFileResult ParseLegacyFile(std::span<const uint8_t> file, std::vector<LegacyFormulaRecord>& out)
{
    if (file.size() >= 8 && ReadInt(file, 4) == kPackageVersion)
        return kLegacyPackage;
    if (file.size() < kTableStart)
        return kLegacyUnrecognised;
    const int32_t count = ReadInt(file, 8);
    // A file of 100 bytes has room for (100 - 20) / 4 = 20 table entries; a larger count is
    // refused before any entry is read.
    if (count < 1 || static_cast<uint64_t>(count) > (file.size() - kTableStart) / 4) {
        if (count >= 1)
            LogFormgateError(__FILE__, __LINE__, "legacy formula file: the record table runs past the file's end");
        return kLegacyUnrecognised;
    }
    const size_t n = static_cast<size_t>(count);
    size_t start = kTableStart + 4 * n;
    for (size_t k = 0; k < n; ++k) {
        // A table entry plus 4 is the record's end, and the next record starts there. With two
        // records the first starts at 20 + 2 * 4 = 28, and an entry of 996 ends it at 1000. The
        // sum is made in 64 bits so that a huge entry cannot overflow.
        const int64_t end = int64_t{4} + ReadInt(file, kTableStart + 4 * k);
        if (end < 0 || static_cast<uint64_t>(end) > file.size() || static_cast<size_t>(end) < start ||
            ParseLegacyRecord(file, start, static_cast<size_t>(end), out) < 0) {
            LogFormgateError(__FILE__, __LINE__,
                             CString("legacy formula file: record ") + CString(std::to_string(k)) + " is damaged and left out");
        }
        // Moves on past a damaged record as well, so the next one is still read from its own
        // start; an end outside the file leaves start where it was.
        if (end >= 0 && static_cast<uint64_t>(end) <= file.size())
            start = static_cast<size_t>(end);
    }
    return kLegacyParsed;
}

void LoadLegacyRecord(CExpression& formula, const LegacyFormulaRecord& record)
{
    // Both flags are cleared first, so kind 3 or 4 ends up with just its own one and the other
    // kinds with neither.
    formula.ClearFlags(kFormulaMainChart | kFormulaOwnPane);
    switch (record.kind) {
    case 0: formula.SetType(kFormulaScreening); break;
    case 3:
        formula.SetType(kFormulaTechnical);
        formula.SetFlags(kFormulaMainChart);
        break;
    case 4:
        formula.SetType(kFormulaTechnical);
        formula.SetFlags(kFormulaOwnPane);
        break;
    case 5: formula.SetType(kFormulaColourKLine); break;
    default: formula.SetType(0); break;
    }
    formula.SetPassword(CString());
    formula.SetExtraText(CString());
    if (!record.describe.empty())
        formula.SetFullName(TextOf(record.describe, 4));
    if (!record.source.empty())
        formula.SetSource(TextOf(record.source, 4));
    if (!record.usage.empty())
        formula.SetDescription(TextOf(record.usage, 4));
    if (!record.notes.empty())
        formula.SetNotes(TextOf(record.notes, kNotesHeader));
    formula.ResetCompiled();
    for (std::span<const uint8_t> block : record.params) {
        // A parameter block holds the minimum, maximum and value as floats at 0, 4 and 8, and a
        // name of up to 16 bytes at 16. A block without a name is passed over.
        const auto* name = reinterpret_cast<const char*>(block.data() + 16);
        const CString paramName(GbkToUtf8(std::string_view(name, strnlen(name, 16))));
        if (paramName.IsEmpty())
            continue;
        auto* value = new CNumericValue;
        value->SetValue(ReadFloat(block, 8));
        value->SetMaximum(ReadFloat(block, 4));
        value->SetMinimum(ReadFloat(block, 0));
        formula.AddParameter(paramName, value);
    }
}

// Tries "MA(1)", "MA(2)" and so on for "MA" until the key with this type character is free;
// without a table the first candidate is returned.
CString MakeUniqueFormulaName(const CSymbolMap* table, const CString& name, char keyChar)
{
    for (int n = 1;; ++n) {
        const CString candidate = name + "(" + CString(std::to_string(n)) + ")";
        CValue* existing = nullptr;
        if (!table || !table->Lookup(CString(std::string(1, keyChar)) + candidate, existing))
            return candidate;
    }
}

// Returns the entry that now holds the formula, or null without a table or record bytes. A name
// already taken is reused only when replacing is asked for and the entry is a CExpValue; otherwise
// the formula gets a numbered name and a new entry. Placement is written only for a new entry, so
// callers should look at isNew before using it.
CValue* AddLegacyRecord(CSymbolMap* table, uint32_t options, const LegacyFormulaRecord& record,
                        LegacyPlacement* placement, bool* isNew)
{
    if (isNew)
        *isNew = false;
    if (record.bytes.empty() || !table)
        return nullptr;
    const char keyChar = KeyCharOfKind(record.kind);
    CString name = record.name;
    CValue* entry = nullptr;
    const bool exists = table->Lookup(CString(std::string(1, keyChar)) + name, entry) && entry;
    const bool reuse = exists && (options & kLegacyReplaceExisting) && entry->TestFlags(kValueIsExpValue);
    if (!reuse) {
        if (exists)
            name = MakeUniqueFormulaName(table, name, keyChar);
        entry = new CExpValue;
        table->SetAt(CString(std::string(1, keyChar)) + name, entry);
    }
    auto* formula = new CExpression(table, nullptr, nullptr);
    entry->SetData(formula);  // a reused entry's old formula goes
    formula->SetName(name);
    LoadLegacyRecord(*formula, record);
    if (options & kLegacyTemporary)
        formula->SetFlags(kFormulaNotStored);
    if (!reuse) {
        if (placement)
            *placement = PlacementOf(record);
        if (isNew)
            *isNew = true;
    }
    return entry;
}
