#pragma once
// Two owner-drawn list boxes: the settings list (colours, fonts, options,
// values and commands; also a popup pick list for page views) and the index
// list that a tab strip shows in its list mode.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/controls/ListBox.h"

class CFODropColorPaletteWnd;

// One line of the settings list.
struct PopupListItem {
    enum Kind : uint8_t { kColor = 1, kFont = 2, kOption = 8, kValue = 16, kCommand = 32, kInert = 64 };
    uint8_t kind = 0;
    uint8_t subKind = 0;
    int32_t id = 0;     // public colour, font or option id, or the value sent
    int32_t state = 0;  // the colour, the option's bit, the sort key
    CString text;
};

class CPopupListBox : public CListBox {
    DECLARE_DYNAMIC(CPopupListBox)
public:
    CPopupListBox();
    ~CPopupListBox() override;

    // Made as a top-most popup; *popupFlag stays non-zero while it lives.
    BOOL Create(int* popupFlag, DWORD style, const RECT& rect, CWnd* parent);
    int InsertItem(int index, const PopupListItem* item);
    void DeleteItem(int index);
    void FreeAllItems();
    PopupListItem* Record(int index) const;
    bool IsPopupMode() const { return m_pPopupFlag && *m_pPopupFlag; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    int CompareItem(LPCOMPAREITEMSTRUCT item) override;

protected:
    void PostNcDestroy() override;
    // Sets the selected line's colour (and the public colour item's).
    LRESULT SetSelectedColor(COLORREF color, bool colourItemsOnly);
    int LeftBoxWidth(const PopupListItem& item);
    void RefreshPages();

    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnDoubleClick();
    // A click that changed the selection: the parent hears of the line;
    // a click in its left box edits it (font, option bit, colour) or runs
    // the command item.
    afx_msg void OnSelChange();
    afx_msg LRESULT OnSetColor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetAnyColor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNoop(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFreeAll(WPARAM wParam, LPARAM lParam);
    // "更多颜色..." and "设置线条风格..." of the drop palette.
    afx_msg LRESULT OnMoreColors(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLineStyle(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // The drop palette at a colour line's box.
    void OpenPalette(const PopupListItem& record, const CRect& box);

    std::vector<std::unique_ptr<PopupListItem>> m_records;
    int* m_pPopupFlag = nullptr;
    std::unique_ptr<CFODropColorPaletteWnd> m_palette;
};

// The list of a tab strip in list mode: one 256-byte record per line, its
// caption from byte 11.
class CQKListBoxIndex : public CListBox {
    DECLARE_DYNAMIC(CQKListBoxIndex)
public:
    static constexpr size_t kRecordSize = 256;
    static constexpr size_t kCaptionOffset = 11;

    int AddItem(const uint8_t* record);
    void ResetContent();
    CString Caption(int index) const;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override;

protected:
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnDoubleClick();
    DECLARE_MESSAGE_MAP()

    std::vector<std::unique_ptr<std::array<uint8_t, kRecordSize>>> m_records;
};

UINT PymCommDataMessage();   // "PYM Comm Data"
UINT CompileDragDataMessage();  // "Compile Drag Data"
