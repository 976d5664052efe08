#pragma once
// The value window of the chart panes: the texts of the bar or minute under
// the mouse, as a narrow column of caption and value lines or as a one-line
// strip across the pane. It starts hidden and sizes itself to its texts.
// When an outside program is linked to the application the texts go to its
// window instead, as a copy of the data (WM_COPYDATA).

#include <functional>
#include <vector>

#include "draw/panes/CutBase.h"
#include "draw/tables/DrawRTable.h"

constexpr int VALUE_WINDOW_STRIP = 0x10000000;
constexpr int VALUE_WINDOW_RIGHT = 0x4;

// The window of the linked outside program, or NULL (the application keeps
// it; the shell installs the getter).
void SetLinkedWindowGetter(std::function<HWND()> getter);

class CDrawRTableSimple : public CDrawRTable, public IPaneValueTable {
public:
    explicit CDrawRTableSimple(const RECT* rect);

    // --- as a pane's value table ---
    CQKDrawObj* TableObject() override { return this; }
    void SetUpRows(CQKView* view, int kind) override { InitColumns(view, kind); }
    void ShowTexts(const std::vector<CString>& texts, CQKView* view) override { SetValues(texts, view, nullptr); }

    void InitColumns(CQKView* view, int kind);
    void SetValues(const std::vector<CString>& values, CQKView* view, CDC* dc);
    void Draw(CDC* dc, const RECT* clip) override;
    int DrawCellText(CDC* dc, const char* text, int length, RECT* rect, UINT format) override;
    int OnNavigateKey(UINT, UINT, UINT, CQKView*) override { return 0; }

    int GetKind() const { return m_nKind; }
    bool IsStrip() const { return (m_nKind & VALUE_WINDOW_STRIP) != 0; }
    const std::vector<CString>& GetCaptions() const { return m_captions; }

private:
    void InitStrip(CQKView* view);
    void InitLines(CQKView* view);
    bool SendToLinkedWindow(const std::vector<CString>& values);

    int m_nKind = 1;
    std::vector<CString> m_captions;
};
