#pragma once
// CDlgUniteAnalysis: 联动分析, the companies whose shares trade in several
// markets, one row each with its A, B and H share. The companies come from
// "UniteAnalyseStock.ini" in the settings folder (only read); the columns
// in use are kept in "UniteAnalyseColName.def" beside it. One window for
// the program, made on first use and afterwards only shown and hidden.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "settings/tools/UniteListCtrl.h"
#include "controls/PymBaseDialog.h"

class CMenu;
class CStockInfo;

// One company. A share named in the file keeps its code even when the
// market tables do not know it; its record is null then.
struct UnitePair {
    struct Share {
        bool named = false;
        StockCode code;
        CStockInfo* record = nullptr;
    };
    Share shares[3];  // A, B, H

    bool HasAny() const { return shares[0].named || shares[1].named || shares[2].named; }
};

struct UniteColumn {
    uint16_t id = 0xFFFF;
    CString caption;
};

struct UniteRow {
    std::vector<CString> cells;  // one per column, in column order
    const UnitePair* pair = nullptr;
    int position = 0;            // the list index the row is shown at
};

class CDlgUniteAnalysis : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 7010;
    static constexpr UINT kListId = 10158;
    static constexpr UINT kFirstColumnCommand = 11223;
    static constexpr UINT kLastColumnCommand = 11323;
    static constexpr UINT kDeleteColumnCommand = 11271;
    // "Compile Data" code that sets where the next column command acts.
    static constexpr WPARAM kSetColumnPosition = 10;

    // The window is made at once (modeless); `gone` runs when it is
    // destroyed, just before the object deletes itself.
    CDlgUniteAnalysis(CWnd* parent, std::function<void(CDlgUniteAnalysis*)> gone);
    ~CDlgUniteAnalysis() override;

    static CString PairFilePath();
    static CString ColumnFilePath();

    // The twelve columns every new window starts with.
    static std::vector<UniteColumn> DefaultColumns();

    const std::vector<std::unique_ptr<UnitePair>>& Pairs() const { return m_pairs; }
    const std::vector<UniteColumn>& Columns() const { return m_columns; }
    const std::vector<UniteRow>& Rows() const { return m_rows; }
    CUniteListCtrl& List() { return m_list; }

    // Sorts by the column as a click on its header does.
    void SortByColumn(int column);
    // Shows the company of the list item, as a double click on it does.
    void ShowRowShares(int item);
    void FreeAll();
    // The column menu of the header: 删除... for the column, then the
    // catalogue's columns of the A, B and H shares and of the company.
    static bool BuildColumnMenu(CMenu& popup);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    void OnBeforeSelfDelete() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnColumnCommand(UINT id);
    afx_msg LRESULT OnCompileData(WPARAM code, LPARAM value);
    afx_msg void OnColumnClick(NMHDR* header, LRESULT* result);
    afx_msg void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void ShowColumnMenu(int column, CPoint screen);
    void LoadPairs();
    // Looks up the named shares the market tables did not know yet; how
    // many it found now.
    int ResolveMissingShares();
    bool MissingShares() const;
    static constexpr UINT_PTR kResolveTimer = 1;
    static constexpr UINT kResolveInterval = 1000;
    bool SaveColumns() const;
    // Reads the columns and makes an empty row per company; false when the
    // file is missing or empty (nothing changes then).
    bool LoadColumns();
    void FillColumn(size_t column);
    void RebuildListColumns();
    void RebuildListRows();

    std::vector<std::unique_ptr<UnitePair>> m_pairs;
    std::vector<UniteColumn> m_columns;
    std::vector<UniteRow> m_rows;
    int m_columnPosition = 0;
    CString m_pairFile;
    CString m_columnFile;
    BYTE m_sortColumn = 255;
    int m_sortAscending = 0;
    CUniteListCtrl m_list;
    std::function<void(CDlgUniteAnalysis*)> m_gone;
    CDlgUniteAnalysis* m_self = nullptr;  // the owner link: set while the window lives
};
