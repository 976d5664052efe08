#pragma once
// CDlgAutoInfoPrompt: the small skinned pop-up at the lower right of the
// main window that shows a notice the information server pushed (0x0906).
// A notice for someone else, or of a class the user's grade does not cover,
// closes it at once; a shown notice is kept in the ring of "PrompList.dat";
// a click on its text opens the notice's column in the forum page.

#include <cstdint>
#include <memory>

#include "info/views/TukPrompList.h"
#include "platform/gdi/GdiObject.h"
#include "controls/PymBaseDialog.h"

struct CommEvent;

inline constexpr int IDD_AUTO_INFO_PROMPT = 139;
inline constexpr int IDB_PROMPT_BACK = 154;
inline constexpr int IDB_PROMPT_CLOSE = 158;
inline constexpr int IDC_PROMPT_REPAINT = 1007;
inline constexpr int IDC_PROMPT_CLOSE = 1008;
inline constexpr int IDC_PROMPT_TEXT = 1011;

namespace Notice {
inline constexpr int kAddressee = 315;
}  // namespace Notice

// Adds a notice to the ring file: creates it with LISTCOUNT 20 and LIST 0
// when missing, writes the slot LIST names and moves LIST on, round to 0 at
// the capacity. False when nothing was written.
bool AddToPromptRing(const CString& path, const NoticeRecord& notice);
// A title's heading (between the first "[" and the first "]", empty when
// there is none or "]" comes first) and its text (after the first "]", else
// the whole title).
void SplitNoticeTitle(const CString& title, CString& heading, CString& text);
// Opens a notice's column in the forum page and has its titles fetched;
// the browser may read the column when mayRead is set. False when the
// notice names no plain column.
bool OpenNoticeColumn(const NoticeRecord& notice, int mayRead);

class CDlgAutoInfoPrompt : public CPymBaseDialog {
public:
    // With create: the old pop-up goes and a new one is made and shown;
    // without: the pop-up there is, or NULL.
    static CDlgAutoInfoPrompt* GetInstance(CWnd* parent, BOOL create);

    bool HasNotice() const { return m_shown != 0; }
    const NoticeRecord& GetNotice() const { return m_notice; }
    // The heading and text of the notice as painted.
    CString GetHeading() const;
    CString GetText() const;

protected:
    CDlgAutoInfoPrompt();
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnOK() override {}

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Whether the notice is for this user and of a class he may see.
    static bool IsForThisUser(const NoticeRecord& notice);
    CString NoticeTitle() const;
    void PlaceAtMainWindow();
    void Close();

    NoticeRecord m_notice{};
    int m_shown = 0;
    CString m_lastTitle;
    CBitmap m_back;
    CBitmap m_close;
    std::unique_ptr<CFont> m_font;
    CRect m_repaintRect;
    CRect m_closeRect;
    CRect m_textRect;
};

// The page frames' handling of a pushed notice: a fresh pop-up takes it.
// Packets shorter than a notice are dropped.
void ShowPushedNotice(CommEvent* event, int length);
