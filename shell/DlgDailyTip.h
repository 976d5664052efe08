#pragma once
// CDlgDailyTip: the tip of the day. One tip a line of "tips.txt" in the
// settings folder (body, heading and footer separated by TABs); the place
// reached is kept in the program profile, so every construction, shown or
// not, moves on by one tip and the end of the file wraps to its start.

#include <memory>

#include "platform/base/CString.h"
#include "platform/base/File.h"
#include "controls/PymBaseDialog.h"

class CFont;

// The etched frame of the tip area, painted by the dialog: white inside,
// with the picture strip on the left.
class CDailyTipFrame : public CWnd {
public:
    explicit CDailyTipFrame(class CDlgDailyTip* owner) : m_owner(owner) {}

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    class CDlgDailyTip* m_owner;
};

class CDlgDailyTip : public CPymBaseDialog {
    DECLARE_DYNAMIC(CDlgDailyTip)
public:
    static constexpr UINT IDD = 113;
    static constexpr int IDC_SHOW_AT_STARTUP = 2001;
    static constexpr int IDC_MORE = 1266;
    static constexpr int IDC_NEXT_TIP = 2002;
    static constexpr int IDC_TIP_FRAME = 2004;
    static constexpr int IDC_BODY = 1003;
    static constexpr int IDC_FOOTER = 1264;
    static constexpr int IDC_PICTURE = 112;
    static constexpr int IDC_HEADING = 1267;
    static constexpr UINT IDB_PICTURE = 112;
    // The menu command that shows the dialog.
    static constexpr UINT ID_DAILY_TIP = 30230;

    explicit CDlgDailyTip(CWnd* parent = nullptr);
    ~CDlgDailyTip() override;

    // Reads the next line (wrapping at the end) into body, heading and footer.
    void LoadNextTip();
    // Splits a line of the file into the three texts.
    static void SplitTipLine(const CString& line, CString* body, CString* heading, CString* footer);
    // The file's time stamp as the profile keeps it ("Wed Jan 02 02:03:55 1980").
    static CString FormatTimeStamp(const CTime& time);

    BOOL OnInitDialog() override;
    // Paints the tip area into the frame control's DC (its client coordinates).
    void PaintTipArea(CDC* pDC, const CRect& frameClient, HWND frame);
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    BOOL m_bStartup = TRUE;
    CString m_strBody;
    CString m_strFooter;
    CString m_strHeading;

protected:
    afx_msg void OnNextTip();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CDailyTipFrame m_frame{this};
    CStdioFile m_file;
    bool m_fileOpen = false;
    CString m_line;
    std::unique_ptr<CFont> m_headingFont;
};
