#pragma once
// CViewInfoIndex: the page "历史信息地雷", the after-hours information titles
// of the page's stock from the current provider, grouped by day and newest
// first. A title opens in the frame's information view (its companion) or
// in the information-mine browser; the menu adds titles to the information
// favourites, deletes titles from a stored list and selects all.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/StockCode.h"
#include "info/InfoRecordFile.h"
#include "info/InfoRequests.h"
#include "info/views/InfoTitleList.h"
#include "controls/PymListCtrlBase.h"
#include "views/ViewCutPage.h"

class CViewInfo;

inline constexpr UINT kInfoIndexListId = 30986;
inline constexpr UINT kInfoIndexMenu = 466;
inline constexpr UINT ID_INFO_INDEX_ADD = 31006;
inline constexpr UINT ID_INFO_INDEX_DELETE = 31007;
inline constexpr UINT ID_INFO_INDEX_SELECT_ALL = 31008;
// "Info Module Operate Message": the query for the frame's information view.
inline constexpr int kInfoModuleQuery = 8;
inline constexpr int kInfoCompanionQuery = 30996;
// wParam 6 of the same message empties the list.
inline constexpr WPARAM kInfoIndexEmpty = 6;

using InfoIndexLine = InfoTitleLine;

class CViewInfoIndex : public CViewCutPage {
    DECLARE_DYNCREATE(CViewInfoIndex)
public:
    CViewInfoIndex();
    ~CViewInfoIndex() override;

    // Fills the list from one source: stored records (with their file), or
    // title records, or day groups (each newest first). The Y/N flag asks
    // for the titles' read report ('Y'/'y').
    void ShowTitleList(const char* title, char ynFlag, const InfoTitleRecord* current,
                       const std::vector<InfoRecord>* stored, const std::vector<const InfoTitleRecord*>* titles,
                       const std::vector<InfoDateGroup>* groups, const char* keyFormat, const char* recordFile,
                       const char* part3, const char* part4);
    // The frame's information view that shows a title's content, or NULL.
    CViewInfo* GetInfoBrowerView(int purpose);

    // --- state, for the page and its tests ---------------------------------------
    CPymListCtrlBase& List() { return m_list; }
    const std::vector<InfoIndexLine>& Lines() const { return m_lines; }
    const CString& RecordFile() const { return m_strRecordFile; }
    // The text of a listed line: date and time, three blanks, the title.
    static CString LineText(const InfoTitleRecord& title) { return InfoTitleLineText(title); }

    // --- the page's operations ------------------------------------------------------
    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;
    void LayoutContent(RECT rect, int flags) override;
    int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute) override;
    void SerializeLayout(CArchive& ar) override;
    // The page's list answer (its own key, the current serial, its stock).
    int ProcessCommData(WPARAM wParam, LPARAM lParam) override;
    int GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra, CPtrArray* requests,
                       CWordArray* lengths) override;
    // Shows the selected title in the companion view.
    void RequestData() override;
    void BuildContextMenu(int request, int x, int y) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    CString GetPageTitleText() override { return m_strCaption; }
    void GetPageTitle(CString& title) override { title = m_strCaption; }

    // The menu's commands.
    void AddToFavorites();
    void DeleteSelected();
    void SelectAll();
    bool HasSelection() const;
    bool ListsStoredFile() const;

protected:
    void CreateList();
    void ApplyStock(const StockCode& code);
    void ColourList();
    std::optional<InfoRecord> RecordOfLine(int line) const;
    void EmptyList();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg LRESULT OnListMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnListRightClick(NMHDR* header, LRESULT* result);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg LRESULT OnInfoModuleOperate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CPymListCtrlBase m_list;
    std::optional<InfoTitleRecord> m_current;
    std::vector<InfoIndexLine> m_lines;
    std::optional<StockCode> m_stock;
    CString m_strStockName;
    CString m_strKeyFormat;
    CString m_strRecordFile;
    std::array<CString, 2> m_fileParts;
    char m_ynFlag = '-';
    std::vector<InfoDateGroup> m_groups;
    CRect m_captionRect;
    CString m_strCaption;
    int m_nViewKind = 105;
    uint32_t m_ownerKey = 0;
};
