/*
 * Shows the current stock's star rating and opens its research summary in a web dialog. Painting
 * drives the rating: OnPaint asks for the current stock and RefreshStars reads its rating from the
 * ini file, changing the star text only when the stock differs from the last one. The research
 * button takes a separate path, which creates the web dialog on first use and reuses it
 * afterwards.
 */
#include "info/views/StarRatingPanel.h"

#include "info/FavoriteStore.h"

#include <cstdlib>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/StockInfo.h"
#include "draw/base/MainContext.h"
#include "draw/base/PublicData.h"
#include "info/FavoriteStore.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinApp.h"
#include "web/BrowserPane.h"

IMPLEMENT_DYNCREATE(CSpecialDialog, CPymBaseDialog)

BEGIN_MESSAGE_MAP(CSpecialDialog, CPymBaseDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

constexpr const char* kStarSection = "股票星级评分";
// The colour-table entry of the panel's buttons and its left edge line.
constexpr int kPanelColor = 18;

// Falls back to dark red when the public data or its colour entry is not available.
COLORREF PanelColor()
{
    CPublicData* data = GetPublicData();
    CColorItem* item = data ? data->GetColorItem(kPanelColor) : nullptr;
    return item ? item->m_crColor : RGB(128, 0, 0);
}

}  // namespace

CSpecialDialog::CSpecialDialog(CWnd* parent) : CPymBaseDialog(IDD_STAR_PANEL, parent) {}

CSpecialDialog::~CSpecialDialog()
{
    // The window goes before its object. m_pResearchView points to the same object as m_pResearch,
    // so only one of them is deleted.
    if (m_pResearch && ::IsWindow(m_pResearch->m_hWnd))
        m_pResearch->DestroyWindow();
    delete m_pResearch;
}

// Opens the ini file on each call, so an edited rating is seen at the next read. For "123456" the
// key SH123456 is tried first and SZ123456 only if that is empty; a missing file or non-numeric
// text gives 0.
int CSpecialDialog::ReadRating(const CString& code)
{
    IniFileReader reader;
    if (!reader.SetFile(GetFolderPath(FOLDER_SETTING) + "stockstar.ini"))
        return 0;
    CString value = reader.GetString(kStarSection, "SH" + code);
    if (value.IsEmpty())
        value = reader.GetString(kStarSection, "SZ" + code);
    return value.IsEmpty() ? 0 : std::atoi(value);
}

CString CSpecialDialog::StarText(int rating)
{
    static const char* const kStars[] = {"", "★", "★ ★", "★ ★ ★", "★ ★ ★ ★", "★ ★ ★ ★ ★"};
    // The bounds check guards the table index: 3 gives three stars, 0 an empty text, and -1 or 6 a
    // single space.
    return rating >= 0 && rating <= 5 ? CString(kStars[rating]) : CString(" ");
}

void CSpecialDialog::RefreshStars(const CString& currentCode)
{
    const CString code = currentCode.Left(6);
    m_nRating = ReadRating(code);
    // The rating is stored before this test, but the button text is left alone while the stock
    // stays the same, which spares a window update on each paint.
    if (code == m_strCode)
        return;
    m_strCode = code;
    // A stock without a rating shows no stars: keeping the previous stock's
    // stars would show them for this one.
    if (::IsWindow(m_starButton.m_hWnd))
        m_starButton.SetWindowText(StarText(m_nRating));
}

CString CSpecialDialog::ResearchAddress(const CString& code)
{
    CWinApp* app = AfxGetApp();
    CString server = app ? app->GetProfileString("system", "ResearchServer", "") : CString();
    // The default server serves both a missing application object and an empty setting.
    if (server.IsEmpty())
        server = "http://127.0.0.1";
    return server + "/free/viewzy/index/stockCode/" + code.Left(6);
}

CString CSpecialDialog::CurrentCode()
{
    CStockInfo stock;
    GetCurrentStockInfo(&stock);
    CString code = stock.GetCode();
    code.Trim();
    return code;
}

BOOL CSpecialDialog::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    m_rateButton.SubclassDlgItem(IDOK, this);
    m_researchButton.SubclassDlgItem(IDCANCEL, this);
    m_extraButton.SubclassDlgItem(IDC_STAR_EXTRA, this);
    m_starButton.SubclassDlgItem(IDC_STAR_TEXT, this);
    m_rateButton.SetBkColor(PanelColor());
    m_researchButton.SetBkColor(PanelColor());
    m_extraButton.SetBkColor(RGB(0, 0, 0));
    // A COLORREF holds its bytes as 0x00BBGGRR, so this is cyan (red 0, green 255, blue 255) and
    // the star colour 0x0033CCFF is amber (red 255, green 204, blue 51).
    m_extraButton.SetTextColor(0x00FFFF00);
    m_starButton.SetBkColor(RGB(0, 0, 0));
    m_starButton.SetTextColor(0x0033CCFF);
    return TRUE;
}

IHtmlShowDialog* CSpecialDialog::EnsureResearchDialog()
{
    if (m_pResearchView)
        return m_pResearchView;
    // Made at the first use: its browser takes seconds and much memory to
    // start, and every chart page has this panel. It exists only where the
    // program has a browser.
    CRuntimeClass* cls = CRuntimeClass::FromName(kHtmlShowDialogClass);
    CObject* object = cls ? cls->CreateObject() : nullptr;
    // Both casts look at the one created object, which must be a dialog and offer the browser
    // interface as well. If either is lacking or CreateHidden fails, the object is deleted and the
    // members stay null, so the next click tries again.
    auto* dialog = dynamic_cast<CDialog*>(object);
    auto* view = dynamic_cast<IHtmlShowDialog*>(object);
    if (dialog && view && view->CreateHidden(this)) {
        m_pResearch = dialog;
        m_pResearchView = view;
    } else {
        delete object;
    }
    return m_pResearchView;
}

BOOL CSpecialDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    // IDOK and IDCANCEL are ordinary controls of this panel. They are handled here because the
    // standard dialog handling of these ids would close it.
    case IDOK: return TRUE;  // the label of the stars
    case IDCANCEL: ShowResearchSummary(); return TRUE;
    default: return CPymBaseDialog::OnCommand(wParam, lParam);
    }
}

void CSpecialDialog::ShowResearchSummary()
{
    CStockInfo stock;
    GetCurrentStockInfo(&stock);
    CString code = stock.GetCode();
    code.Trim();
    // The code is tested first, so no browser is started when there is no current stock.
    if (code.IsEmpty() || !EnsureResearchDialog())
        return;
    m_pResearchView->SetTitle(stock.GetName() + " 研究报告摘要");
    m_pResearchView->Navigate(ResearchAddress(code));
    m_pResearchView->ShowAnimated();
}

BOOL CSpecialDialog::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(0, 0, 0));
    // The left edge line is one pixel wide and drawn after the black fill, which would otherwise
    // cover it.
    pDC->FillSolidRect(CRect(client.left, client.top, client.left + 1, client.bottom), PanelColor());
    return TRUE;
}

void CSpecialDialog::OnPaint()
{
    // Nothing is drawn through it, but constructing it validates the update region; without that,
    // WM_PAINT would keep arriving.
    CPaintDC dc(this);
    // Without a current stock there is nothing to rate: the stars stay.
    if (const CString code = CurrentCode(); !code.IsEmpty())
        RefreshStars(code);
}
