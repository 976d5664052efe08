#pragma once
// The stock star-rating panel, class CSpecialDialog (the bars make it by
// that name): the small panel the simple level-2 bar shows above its view,
// with the star rating of the current stock (from "stockstar.ini") and a
// button that opens the stock's research summary in a web dialog.

#include <memory>

#include "platform/base/CString.h"
#include "controls/MyButtonEX.h"
#include "controls/PymBaseDialog.h"

class IHtmlShowDialog;

inline constexpr UINT IDD_STAR_PANEL = 10312;
inline constexpr UINT IDD_HTML_SHOW = 10313;
inline constexpr UINT IDC_STAR_TEXT = 10434;
inline constexpr UINT IDC_STAR_EXTRA = 10070;

class CSpecialDialog : public CPymBaseDialog {
    DECLARE_DYNCREATE(CSpecialDialog)
public:
    explicit CSpecialDialog(CWnd* parent = nullptr);
    ~CSpecialDialog() override;

    // The rating of a 6-character code: "SH" + code, else "SZ" + code; 0 when none.
    static int ReadRating(const CString& code);
    // The star text of a rating; empty for 0.
    static CString StarText(int rating);
    // Re-reads the rating of the current stock; the text changes with the stock.
    void RefreshStars(const CString& currentCode);
    const CString& GetShownCode() const { return m_strCode; }
    int GetRating() const { return m_nRating; }
    // The research summary's address of a code.
    static CString ResearchAddress(const CString& code);

    BOOL OnInitDialog() override;
    // The research summary's web dialog, made at the first click of the
    // research button; NULL before, and where the program has no browser.
    IHtmlShowDialog* ResearchDialog() const { return m_pResearchView; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void ShowResearchSummary();
    IHtmlShowDialog* EnsureResearchDialog();
    static CString CurrentCode();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    CMyButtonEX m_rateButton;
    CMyButtonEX m_researchButton;
    CMyButtonEX m_extraButton;
    CMyButtonEX m_starButton;
    CString m_strCode;
    int m_nRating = 0;
    CDialog* m_pResearch = nullptr;  // owned
    IHtmlShowDialog* m_pResearchView = nullptr;
};
