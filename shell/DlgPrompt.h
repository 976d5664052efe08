#pragma once
// CDlgPrompt: the small please-wait window. It shows its text on the face
// colour, centred, growing to hold every line (an alarm's report has eight),
// never taking the keyboard, and may live on a user-interface thread of its own:
// the operations that other threads call go through messages to its window,
// so they run on the window's own thread.

#include "platform/window/Wnd.h"

class CDC;

class CDlgPrompt : public CWnd {
    DECLARE_DYNAMIC(CDlgPrompt)
public:
    // The least size, and the widest a line runs before it wraps.
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 72;
    static constexpr int kMaxTextWidth = 560;
    static constexpr int kMargin = 16;

    // slot (may be null) names the caller's pointer to this window: set here,
    // cleared when the window is destroyed.
    CDlgPrompt(const CString& text, CDlgPrompt** slot);

    // Makes the hidden top-level window; FALSE when it could not be made.
    BOOL CreatePrompt();

    // A copy of the text becomes the shown text, redrawn.
    void SetPromptText(const CString& text);
    // SW_SHOW or SW_HIDE. Showing with no text does nothing and returns 0;
    // otherwise the window's previous visibility as ShowWindow gives it.
    BOOL ShowPrompt(int nCmdShow);

    // The same two operations on a prompt window of any thread (sent to its
    // window, so they wait until its thread has done them).
    static void SetPromptTextOf(HWND hWnd, const CString& text);
    static BOOL ShowPromptOf(HWND hWnd, int nCmdShow);

    CString GetPromptText() const { return m_text; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    void Paint();
    // The text's extent, wrapped at the widest line, in the DC's font.
    CRect TextRect(CDC& dc) const;
    // The window sized to the text, about its centre.
    void FitToText();

    CString m_text;
    CDlgPrompt** m_slot;
};
