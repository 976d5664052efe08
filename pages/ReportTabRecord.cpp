/*
 * Converts between the text lines of the tab settings files and the tab structures, in both
 * directions. ReadReportTabKeys reports which of the two files supplied a section's keys, so that
 * the values can be read from the same one; ParseReportTabValue then takes such a value apart and
 * FormatReportTabLine writes the short form back. The section and caption lookups share one
 * constant table, and nothing is remembered between calls.
 */
#include "pages/ReportTabRecord.h"

#include <cstdlib>

#include "core/FolderTable.h"
#include "core/SplitString.h"
#include "draw/base/PublicData.h"

namespace {

// strtoul stops at the first character that is not a hex digit and gives 0 when there is none, so
// an unreadable number becomes 0 and does not make the line fail.
uint32_t Hex(CString text)
{
    return static_cast<uint32_t>(std::strtoul(text.Trim().GetString(), nullptr, 16));
}

// The length is bounded by the field size, so a buffer filled to its last byte without a
// terminating zero is not read past its end.
CString Trimmed(const char* field, size_t size)
{
    CString text(field, static_cast<int>(strnlen(field, size)));
    return text.Trim();
}

struct SectionCaption {
    const char* section;
    const char* caption;
};
constexpr SectionCaption kSectionCaptions[] = {
    {"1000", "沪深股票"}, {"2000", "香港股市"}, {"4000", "国内期货"}, {"5000", "国际指数"}, {"8000", "外汇市场"},
};

}  // namespace

CString ReportTabRecord::GetName() const { return Trimmed(name, sizeof(name)); }
CString ReportTabRecord::GetText() const { return Trimmed(text, sizeof(text)); }
void ReportTabRecord::SetName(const char* value) { CopyFixedText(name, sizeof(name), value); }
void ReportTabRecord::SetText(const char* value) { CopyFixedText(text, sizeof(text), value); }

bool ParseReportTabValue(const CString& value, ReportTabLine* line)
{
    std::vector<CString> fields = SplitFields(value, ';');
    // A value ending in ";" has no field after it.
    if (!fields.empty() && fields.back().IsEmpty())
        fields.pop_back();
    // "1;0;1100;" still passes with fieldCount 3. On failure *line keeps its old contents, as it
    // is reset only after this check.
    if (fields.size() < 3 || !line)
        return false;
    *line = ReportTabLine{};
    line->fieldCount = static_cast<int>(fields.size());
    line->kind = static_cast<int32_t>(Hex(fields[0]));
    line->flags = Hex(fields[1]);
    // A single market goes to marketType; two or more go to marketList and leave marketType 0.
    // "5110,5120" sets hasList and the first two entries, and markets after the twelfth are
    // dropped.
    const std::vector<CString> markets = SplitFields(fields[2], ',');
    if (markets.size() < 2) {
        line->marketType = static_cast<uint16_t>(Hex(fields[2]));
    } else {
        line->hasList = true;
        for (size_t i = 0; i < markets.size() && i < 12; ++i)
            line->marketList[i] = static_cast<uint16_t>(Hex(markets[i]));
    }
    if (fields.size() > 3)
        line->text = fields[3];
    if (fields.size() > 4)
        line->type = Hex(fields[4]);
    if (fields.size() > 5)
        line->extra = fields[5];
    if (fields.size() > 6)
        line->command = fields[6];
    return true;
}

CString FormatReportTabLine(const ReportTabRecord& record)
{
    CString line;
    line.Format("%s=%hx;%hx;%hx;%s", record.GetName().GetString(), static_cast<unsigned short>(record.request.kind),
                static_cast<unsigned short>(record.request.flags),
                static_cast<unsigned short>(record.request.stock.m_wMarket), record.GetText().GetString());
    return line;
}

void NormalizeMarketList(ReportRequestParam& request)
{
    const uint16_t type = request.stock.m_wMarket;
    // The type itself comes first: 0x5110 gives 0x5110, 0x5120 and so on up to 0x51C0.
    for (int i = 0; i < 12; ++i)
        request.marketList[i] =
            type == 0x5110 || type == 0x5210 ? static_cast<uint16_t>(type + 0x10 * i) : uint16_t{0};
}

CString ReportTabPath() { return GetFolderPath(FOLDER_SETTING) + "ReportTab.ini"; }
CString ReportTabUsrPath() { return GetFolderPath(FOLDER_SETTING) + "ReportTabUsr.ini"; }

void ReadReportTabKeys(const char* section, CStringArray& keys, CString* file)
{
    keys.RemoveAll();
    CString path = ReportTabUsrPath();
    // The user file replaces the system file for a whole section; their keys are not merged.
    if (!CPublicData::ReadIniKeys(section, keys, path) || keys.GetSize() == 0) {
        keys.RemoveAll();
        path = ReportTabPath();
        CPublicData::ReadIniKeys(section, keys, path);
    }
    if (file)
        *file = path;
}

CString ReportTabSection(uint16_t marketType)
{
    CString section;
    // Type 0x1140 gives "1000", the form used in kSectionCaptions.
    section.Format("%hx", static_cast<unsigned short>(marketType & 0xF000));
    return section;
}

CString ReportTabSectionCaption(const CString& section)
{
    // A section without an entry serves as its own caption, and the reverse lookup likewise passes
    // an unknown caption through.
    for (const SectionCaption& entry : kSectionCaptions)
        if (section == entry.section)
            return entry.caption;
    return section;
}

CString ReportTabCaptionSection(const CString& caption)
{
    for (const SectionCaption& entry : kSectionCaptions)
        if (caption == entry.caption)
            return entry.section;
    return caption;
}
