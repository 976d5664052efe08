#pragma once
// ReportColumn: a grid column bound to a catalogue column id. Its style and
// header-format words are the catalogue record's (filled in at the first
// binding), or words of its own when the id has no record. The cell painters
// read it as the column's descriptor.

#include <cstdint>

#include "grid/columns/ColumnCatalogue.h"

class ReportColumn {
public:
    explicit ReportColumn(int id);
    ReportColumn(const ReportColumn&) = delete;
    ReportColumn& operator=(const ReportColumn&) = delete;

    int Id() const { return m_id; }
    ColumnProperty* GetColumnRecord() const { return m_record; }
    CString GetColumnTitle() const;
    int32_t Style() const { return *m_style; }
    int32_t HeaderFormat() const { return *m_headerFormat; }
    int32_t* GetCellMaskWord();
    int32_t* GetCellFormatWord();
    // Data rows: the record's cell format; header rows: the header format word.
    void SetCellFormatWord(int32_t value, bool dataRows);
    int GetColumnWidthChars() const;
    // A width set by the user; stored in the catalogue and written to the
    // settings file at once, so it survives an ending that skips the clean-up.
    void SetColumnPropertyValue(int widthChars);
    // The public data's colour item of the column's text, -1 for the default.
    int ColorItemId() const { return m_record ? m_record->ColorItemId : -1; }

    // Used by the report table.
    int32_t m_measuredWidth = 0;
    float m_barMax = 0;
    float m_barMin = 0;

private:
    int m_id;
    ColumnProperty* m_record;
    int32_t m_ownStyle = -1;
    int32_t m_ownHeaderFormat = -1;
    int32_t* m_style;
    int32_t* m_headerFormat;
    CString m_caption;
};

// The value-kind bits of a column id that the first binding ORs into the style.
int32_t ColumnValueKindBits(int id);
// The full style word a first binding gives the id.
int32_t DefaultColumnStyle(int id);
