#pragma once
// CTabCtrlExch: the test sheet's strip of page marks ("①" to "⑤") at its
// bottom left; a click asks the sheet (through its callback) to change page.

#include <vector>

#include "platform/base/CString.h"
#include "platform/window/MessageMap.h"
#include "platform/window/Window.h"

class CTabCtrlExch : public CWnd {
public:
    // (user value, item index, item key) -> 0 to accept the change.
    using Callback = int (*)(void* user, int index, int key);

    struct Item {
        CRect rect;
        CString caption;
        uint8_t state = 0;  // 0 normal, 1 selected, 2 under the mouse
        int value = 0;
        int key = 0;
    };

    BOOL CreateStrip(CWnd* parent, UINT id, int count);
    void SetItem(int index, const CString& caption, int value, int key);
    void SetCallback(Callback callback, void* user);
    void SelectIndex(int index);
    void SelectKey(int key);
    void Layout(const CRect& rect = CRect());
    const std::vector<Item>& Items() const { return m_items; }
    int SelectedIndex() const;
    // The item under a client point; -1 when none.
    int ItemAt(CPoint point) const;
    // What a button release at the point does.
    void Release(CPoint point);

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<Item> m_items;
    Callback m_callback = nullptr;
    void* m_user = nullptr;
    COLORREF m_background = 0;  // the system menu colour, taken at creation
    COLORREF m_normal = 0;
    COLORREF m_selected = 0x0000FF;
    COLORREF m_hover = 0xFF0000;
    int m_right = 0;
};
