#pragma once
// CDefRightPlacing: the placing panel of the right small-chart view (tab
// "配"): one line per ex-rights event of the current stock.

#include <vector>

#include "core/StockCode.h"
#include "platform/window/Window.h"

class CDefRightPlacing : public CWnd {
public:
    BOOL CreatePanel(CWnd* parent, UINT id);
    // Rebuilds the lines from the stock's events: exactly one per event.
    void ShowStock(const StockCode& code);
    const std::vector<CString>& GetRows() const { return m_rows; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    std::vector<CString> m_rows;
};

// Colours of the panel.
inline constexpr COLORREF kPlacingBackground = RGB(0, 0, 0);
inline constexpr COLORREF kPlacingText = RGB(192, 192, 192);
