#pragma once
// The owner-drawn tab strip: the item interface of a tab control (TCITEM
// items, current selection, insert, delete) drawn by the strip itself. Every
// click is reported to the parent with "BCGM_ONCHANGE_ACTIVE_TAB" and every
// right-button release with "BCGM_ONRBUP_ACTIVE_TAB", each with a
// CoolTabNotify record as lParam. This is the strip's core: the tabs, their
// selection and notifications, and the fixed items at the left (market and
// category shortcuts, command items) that the report host adds.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/controls/CommCtrl.h"
#include "platform/window/Window.h"

class CPymCoolTab;
class CCoolTabButton;
class CQKListBoxIndex;
class CFontItem;
class CArchive;

struct CoolTabNotify {
    int code;
    CPymCoolTab* strip;
};

// Notification codes of the strip.
inline constexpr int kCoolTabSelect = -1;
inline constexpr int kCoolTabDoubleClick = -2;
inline constexpr int kCoolTabFixedItem = -3;
inline constexpr int kCoolTabHover = -6;
inline constexpr int kCoolTabFixedItemRight = -5;
inline constexpr int kCoolTabEmptyArea = -7;
inline constexpr int kCoolTabButton1203 = -8;
// Id of a command item: a left fixed item that runs its command text.
inline constexpr int kCoolTabCommandItemId = 0x40000000;

struct CoolTabItem {
    DWORD style = 0;
    CRect rect;
    CString text;
    int id = -1;
    LPARAM data = 0;
    CString value;  // what the strip's owner acts on for a configured tab
    CString extra;  // the command of a command item
    int icon = -1;  // image of the public image list drawn instead of the text
    int arrowWidth = 0;  // of the sub-tab arrow, measured when laid out
};

// The strip's colours, from section "Tab设置" of the advance file (read once
// per strip). Colours are 0x00BBGGRR.
struct CoolTabColours {
    int gradient = 0;   // "页签使用高级模式显示": 1 = gradient mode
    int tabsOnTop = 0;  // "报价TAB顶部显示" (the report host's)
    COLORREF backStart = 0x1E1EDB;  // "背景开始颜色"
    COLORREF backEnd = 0x111182;    // "背景终止颜色"
    COLORREF selStart = 0x7FDEFC;   // "选中开始颜色"
    COLORREF selEnd = 0x11B0E4;     // "选中终止颜色"

    static CoolTabColours Read();
};

class CPymCoolTab : public CWnd {
    DECLARE_DYNCREATE(CPymCoolTab)
public:
    explicit CPymCoolTab(DWORD style = 0x80000);
    ~CPymCoolTab() override;

    BOOL Create(CWnd* parent, DWORD windowStyle, UINT id = 0);

    int InsertItem(UINT mask, int index, LPCSTR text, int image, LPARAM data, DWORD style = 0);
    BOOL GetItem(int index, TCITEM* item) const;
    BOOL SetItem(int index, const TCITEM* item);
    BOOL DeleteItem(int index);
    void DeleteAllItems();
    // In list mode the items are the list box's.
    int GetItemCount() const;
    int GetCurSel() const;
    // -1 clears the selection; with notify the parent hears of it as a click.
    int SetCurSel(int index, BOOL notify = FALSE);
    CString GetItemText(int index) const;
    BOOL SetItemText(int index, LPCSTR text);
    LPARAM GetItemData(int index) const;
    BOOL SetItemData(int index, LPARAM data);
    // The tab with that text (without regard to case when asked), or -1.
    int FindItem(LPCSTR text, BOOL noCase = TRUE) const;
    // The first tab whose data is data, or -1; only the tabs are searched.
    int FindItemByData(LPARAM data) const;
    BOOL SetItemTextByData(LPARAM data, LPCSTR text);
    CoolTabItem* GetItemRecord(int index);

    DWORD GetStripStyle() const { return m_dwStyle; }
    void SetStripStyle(DWORD style) { m_dwStyle = style; }
    // The height the strip wants: the text height of its tabs and its margins.
    int GetIdealHeight();
    int HitTestTab(CPoint point) const;
    // Scrolls the row of tabs so that the tab shows; -1 out of range.
    int EnsureVisible(int index);
    int GetFirstVisible() const { return m_firstVisible; }

    // Left fixed items. A second item with the same id and text (case
    // ignored) is not added: FALSE.
    BOOL InsertFixedItem(int id, LPCSTR text, LPARAM data = 0, DWORD itemStyle = 0);
    void AddCommandItem(DWORD itemStyle, LPCSTR caption, LPCSTR command);
    BOOL HasFixedItem(int id) const;
    BOOL SetFixedItemText(int id, LPCSTR text);
    int GetFixedItemCount() const { return static_cast<int>(m_fixed.size()); }
    CoolTabItem* GetFixedItem(int index);
    void DeleteFixedItems();
    int HitTestFixedItem(CPoint point) const;
    int HitTestRightItem(CPoint point) const;
    // 1 the left "more" area, 2 the right one (when the style has them), 0 none.
    int HitTestArrows(CPoint point) const;
    // The market and category shortcuts for the bits of flags not there yet:
    // at the left 0x1 沪深, 0x2 港股, 0x8 期货, 0x10 外汇, 0x20 板块, 0x40 自定,
    // 0x80 排名, 0x1000 ^, 0x2000000 指标, 0x4000000 模板; at the right, as
    // icons, 0x4000 操, 0x400000 原, 0x200000 大, 0x2000 关 (the object is
    // kept, and deleted with the strip, under 0x400000 and 0x200000).
    void BuildMarketTabs(DWORD flags, CObject* object = nullptr);
    int GetRightItemCount() const { return static_cast<int>(m_right.size()); }
    CoolTabItem* GetRightItem(int index);
    CObject* GetItemWindow(UINT id) const;
    // The right fixed items' share of the width and the button row's.
    int GetRightItemsWidth();
    // The stock whose code is drawn under the first left item (none while
    // its market type is 0).
    void SetStock(const StockCode& stock);
    const StockCode& GetStock() const { return m_stock; }
    // The font item the strip draws with (the public tab font at first);
    // ApplyFont makes it the window's font and scrolls to the current tab.
    void SetFontTable(CFontItem* fontTable) { m_fontTable = fontTable; }
    CFontItem* GetFontTable() const { return m_fontTable; }
    BOOL ApplyFont();
    const CoolTabColours& GetColours() const { return m_colours; }
    // A second strip under this one, owned by it, shown on request; the
    // page view lays itself out again when it comes or goes.
    void SetLinkedStrip(CPymCoolTab* strip);
    CPymCoolTab* GetLinkedStrip() const { return m_linked.get(); }
    void ShowLinkedStrip(BOOL show, CWnd* pageView);
    BOOL IsLinkedStripShown() const { return m_linkedShown != 0; }
    // Ideal width and height; (-1, -1) in list mode.
    CSize CalcTabExtent();
    // Every tab but the current one with its text (and, under a tab manager
    // view, its page); loading reads the items past, the view rebuilds its
    // pages while they are read.
    void Serialize(CArchive& ar) override;
    // (0, 0, width, h + h/5) of the text height h + 4; FALSE and an empty
    // rectangle for a strip without any item.
    BOOL GetIdealRect(LPRECT rect);

    // The push buttons the style asks for (0x200000 tab list 1202, 0x800000
    // 1203, 0x2000000 "页面" 1204, 0x1000000 "下单" 1205, 0x4000000 "手机炒股"
    // 1206, 0x20000000 "设置" 1208), at the right end in creation order.
    CCoolTabButton* GetButton(UINT id) const;
    // What 新建 of the 页面 button starts when no page frame is active (the
    // page frames' save-as flow, installed by the program).
    static void SetNewPageHook(std::function<void()> hook);

    // List mode: a list box of 256-byte records (CQKListBoxIndex) stands in
    // for the drawn tabs; InsertItem copies 256 bytes from its data.
    BOOL SetListMode(BOOL on);
    BOOL IsListMode() const;
    CQKListBoxIndex* GetListBox() const { return m_listBox.get(); }
    int GetButtonRowWidth() const { return m_buttonRowWidth; }
    // A popup of the tabs first..last-1 ("%i、%s", the current one checked);
    // a choice becomes current. The command (index + 1), 0 when cancelled.
    int ShowTabListMenu(int first = -1, int last = -1);
    virtual void OnButtonCommand(UINT id);
    // The tab-set commands: 27870-27880 the sections of the commodity-class
    // menu, 27881 the tab definitions, 27882 a block tab.
    virtual void OnTabMenuCommand(UINT id);
    // The caption stored for a commodity-class command, empty when none.
    CString GetCommandCaption(UINT id) const;

    // The tab-definition editor (27881) and the block picker (27882) belong
    // to the blocks; they are installed by the program. The editor gets the
    // lines to edit (a page's own lines, or a section of the tab files with
    // its caption) and answers TRUE after OK; the picker a block name.
    using TabDefinitionEditor = std::function<BOOL(CStringArray& lines, bool pageMode, const CString& caption)>;
    using BlockPicker = std::function<BOOL(CString* blockName)>;
    static void SetTabDefinitionEditor(TabDefinitionEditor editor);
    static void SetBlockPicker(BlockPicker picker);
    static const TabDefinitionEditor& GetTabDefinitionEditor();

protected:
    void Notify(UINT message, WPARAM wParam, int code);
    void LayoutItems(CDC& dc);
    // A left click on a fixed item (code -3) or a right click on one (-5):
    // command items run their command, the others tell the parent.
    virtual void ActivateFixedItem(CoolTabItem& item, int code);
    void RunCommandItem(const CoolTabItem& item);
    // Group tabs (id 256 with sub-tabs) and block-category tabs (id 1024
    // with a category) of a report host carry an arrow that opens their
    // sub-tabs. A click on the arrow is handled here: TRUE.
    bool HasArrow(const CoolTabItem& item) const;
    CString ArrowText() const;
    BOOL OnArrowClick(CoolTabItem& item, CPoint point);
    void CreateButtons();
    // 1204 "页面": the page commands for the active page frame (or 新建 and
    // 打开 without one); 1205 "下单": the configured order links.
    void ShowPageButtonMenu();
    void ShowOrderButtonMenu();
    void LayoutButtons();
    void ShowCommodityClassMenu();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnSize(UINT type, int cx, int cy);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    void DrawTab(CDC& dc, const CoolTabItem& item, bool highlight);
    void DrawIcon(CDC& dc, const CoolTabItem& item);
    int TabWidth(CDC& dc, const CoolTabItem& item) const;
    // The font of the font table, or the index font when it has none.
    CFont* StripFont() const;
    int FixedItemWidth(CDC& dc, const CoolTabItem& item) const;
    // GetRightItemsWidth measured with the font selected into dc: where the
    // right items start, so the tabs stop before them.
    int RightItemsWidth(CDC& dc) const;
    void SerializeItem(CArchive& ar, int index);
    DECLARE_MESSAGE_MAP()

    std::vector<std::unique_ptr<CoolTabItem>> m_fixed;
    std::vector<std::unique_ptr<CoolTabItem>> m_items;
    int m_nCurSel = -1;
    int m_hot = -1;
    int m_firstVisible = 0;
    int m_rows = 1;  // rows of tabs in the two-row style
    DWORD m_dwStyle;
    int m_nGap = 6;
    CoolTabNotify m_notify{};
    std::vector<std::unique_ptr<CCoolTabButton>> m_buttons;
    std::vector<CCoolTabButton*> m_buttonRow;
    int m_buttonRowWidth = 0;
    std::map<UINT, CString> m_commandCaptions;
    std::unique_ptr<CQKListBoxIndex> m_listBox;
    std::vector<std::unique_ptr<CoolTabItem>> m_right;
    std::map<UINT, CObject*> m_itemWindows;
    int m_endIndex = -1;  // nothing changes it: the right more area offers the last tab
    StockCode m_stock{};
    CFontItem* m_fontTable = nullptr;
    CoolTabColours m_colours;
    std::unique_ptr<CPymCoolTab> m_linked;
    BYTE m_linkedShown = 0;

private:
    int TabCount() const { return static_cast<int>(m_items.size()); }
};

// The open kind of a frame command text: "url" 1, "urlie" 2, "txt" 3,
// "xiadan" 4, "urlnotBar" 5 (case ignored), 0 for any other text.
int ParseFrameKind(const CString& text);

// A new strip as a visible child of the parent, or NULL.
CPymCoolTab* CreateCoolTab(CWnd* parent, DWORD style);

UINT CoolTabChangeMessage();   // "BCGM_ONCHANGE_ACTIVE_TAB"
UINT CoolTabRightUpMessage();  // "BCGM_ONRBUP_ACTIVE_TAB"
