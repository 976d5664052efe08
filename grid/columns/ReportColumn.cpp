/*
 * Binds a column id to the words of its catalogue record, so a change made through one column
 * reaches others bound to the same record. Without a record, the style and header words live in
 * the object, while cell mask and format come from two words shared by such columns. The record is
 * not owned, so the catalogue must outlive the columns.
 */
#include "grid/columns/ReportColumn.h"

namespace {

bool In(int id, int first, int last) { return id >= first && id <= last; }

// Shared words for columns without a record.
int32_t g_scratchMask = kDefaultCellMask;
int32_t g_scratchFormat = kDefaultCellFormat;

}  // namespace

int32_t ColumnValueKindBits(int id)
{
    // The id sets tested here do not overlap, so the order of the tests does not affect the
    // result.
    if (id == 10048 || id == 10049 || In(id, 10053, 10056) || id == 10083 || id == 11001 || id == 11003 ||
        id == 11004 || In(id, 11021, 11028) || id == 11042 || id == 11043 || id == 11061 || id == 11066)
        return 0x400;
    if (id == 10050)
        return 0x600;
    if (id == 10057 || id == 11002 || id == 11007)
        return 0xC00;
    if (In(id, 10216, 10227))
        return 0x18000000;
    if (In(id, 10128, 10146) || In(id, 10204, 10215) || In(id, 10228, 10249))
        return 0x10000000;
    return 0x100;
}

int32_t DefaultColumnStyle(int id)
{
    int32_t kind = 0x20000;
    if (id == 10047 || id == 11000 || id == 11020 || id == 11040 || id == 11060)
        kind = 0x10000;
    else if (id == 11068)
        kind = 0x2000000;
    // For example 11002 gives 0x20000 | 0xC00 | 0x75 = 0x20C75, and 10047 gives 0x10000 | 0x100 |
    // 0x75 = 0x10175.
    return kind | ColumnValueKindBits(id) | 0x75;
}

ReportColumn::ReportColumn(int id) : m_id(id), m_record(GetColumnProperty(id))
{
    m_style = m_record ? &m_record->ColumnStyle : &m_ownStyle;
    m_headerFormat = m_record ? &m_record->HeaderFormat : &m_ownHeaderFormat;
    // Writes through the pointer into the record, so a later column with the same record finds the
    // word filled and leaves it alone.
    if (*m_style == -1)
        *m_style = DefaultColumnStyle(id);
    if (*m_headerFormat == -1)
        *m_headerFormat = 21;
    m_caption = GetColumnCaption(id);
}

CString ReportColumn::GetColumnTitle() const { return m_record ? m_record->Caption : GetColumnCaption(m_id); }

int32_t* ReportColumn::GetCellMaskWord() { return m_record ? &m_record->CellMask : &g_scratchMask; }

int32_t* ReportColumn::GetCellFormatWord() { return m_record ? &m_record->CellFormat : &g_scratchFormat; }

void ReportColumn::SetCellFormatWord(int32_t value, bool dataRows)
{
    if (dataRows)
        *GetCellFormatWord() = value;
    else
        *m_headerFormat = value;
}

int ReportColumn::GetColumnWidthChars() const { return m_record ? m_record->WidthChars : 7; }

void ReportColumn::SetColumnPropertyValue(int widthChars)
{
    if (!m_record)
        return;
    // The width is held in a signed byte, so it must not exceed 127.
    m_record->WidthChars = static_cast<int8_t>(widthChars);
    if (m_record->WidthChars != m_record->SavedWidthChars) {
        ColumnGroup* group = GetColumnGroupOfId(m_id);
        if (group && (group->m_settingsFlags & ColumnGroup::Persistent))
            SaveColumnProperty(m_id, m_record);
    }
}
