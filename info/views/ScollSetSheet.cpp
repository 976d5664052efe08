/*
 * Edits the one settings record the news tickers share, through a modal sheet with a single page.
 * The handlers fetch that record from DynNewsWnd::Settings() and write straight into it; colour,
 * font and speed changes are followed by RestartTickerTimers, while the click mode is only stored.
 * The colour samples are painted from the record in OnCtlColor, using a cached brush per sample
 * that must be dropped when its colour changes.
 */
#include "info/views/ScollSetSheet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "info/views/DynNewsWnd.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/WinControls.h"
#include "platform/base/TextEncoding.h"
#include "platform/gdi/DC.h"
#include "platform/window/WinUser.h"

IMPLEMENT_DYNCREATE(CSetProperty, CPymPropertyPage)

BEGIN_MESSAGE_MAP(CSetProperty, CPymPropertyPage)
    ON_WM_CTLCOLOR()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

namespace {

// Returns a reference into the record, so assigning to the result changes the shared setting
// itself. The casts rely on the fields having the size of a COLORREF. An id that is neither of the
// two cases gets the text colour.
COLORREF& SampleColour(DynNewsSettings& settings, int sample)
{
    switch (sample) {
    case CSetProperty::kBackSample: return reinterpret_cast<COLORREF&>(settings.backColor);
    case CSetProperty::kWindowSample: return reinterpret_cast<COLORREF&>(settings.windowColor);
    default: return reinterpret_cast<COLORREF&>(settings.textColor);
    }
}

// Slot of a sample in m_sampleBrushes: text 0, back 1, window 2. ChooseColour and OnCtlColor must
// both use this mapping, or the wrong brush would be dropped.
int SampleIndex(int sample)
{
    return sample == CSetProperty::kTextSample ? 0 : sample == CSetProperty::kBackSample ? 1 : 2;
}

}  // namespace

CSetProperty::CSetProperty() : CPymPropertyPage(kTemplate) {}

CString CSetProperty::FontButtonText(const DynNewsSettings& settings)
{
    // The record keeps the face as stored (GBK); one chosen here may be UTF-8.
    const std::string face = DecodeFileText(
        std::string_view(settings.font.lfFaceName, strnlen(settings.font.lfFaceName, LF_FACESIZE)));
    CString text;
    // lfHeight is negative when it gives a character height, so the sign is dropped: -16 shows as
    // 16.
    text.Format("%s,%i", face.c_str(), std::abs(static_cast<int>(settings.font.lfHeight)));
    return text;
}

BOOL CSetProperty::OnInitDialog()
{
    CPymPropertyPage::OnInitDialog();
    DynNewsSettings& settings = DynNewsWnd::Settings();
    m_speed.SubclassDlgItem(kSpeedSlider, this);
    m_speed.SetRange(0, 100, TRUE);
    // A zero period is replaced in the shared record itself, before the slider position is worked
    // out from it.
    if (settings.period == 0)
        settings.period = 51;
    m_speed.SetPos(DynNewsSliderOfPeriod(settings.period));
    SetDlgItemText(kFontButton, FontButtonText(settings));
    CheckRadioButton(kSingleClick, kSecondClick, settings.singleClick ? kSingleClick : kSecondClick);
    return TRUE;
}

BOOL CSetProperty::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    DynNewsSettings& settings = DynNewsWnd::Settings();
    if ((id == kTextSample || id == kBackSample || id == kWindowSample) && code == STN_CLICKED) {
        ChooseColour(id);
        return TRUE;
    }
    if (id == kFontButton && code == BN_CLICKED) {
        ChooseFont();
        return TRUE;
    }
    if (id == kSingleClick && code == BN_CLICKED) {
        settings.singleClick = 1;
        return TRUE;
    }
    if (id == kSecondClick && code == BN_CLICKED) {
        settings.singleClick = 0;
        return TRUE;
    }
    return CPymPropertyPage::OnCommand(wParam, lParam);
}

void CSetProperty::ChooseColour(int sample)
{
    DynNewsSettings& settings = DynNewsWnd::Settings();
    COLORREF& colour = SampleColour(settings, sample);
    CColorDialog dialog(colour, 0, this);
    if (dialog.DoModal() == IDOK) {
        colour = dialog.GetColor();
        // OnCtlColor builds a brush only when the slot is empty, so deleting it here makes the
        // repaint below pick up the new colour.
        m_sampleBrushes[SampleIndex(sample)].DeleteObject();
        if (CWnd* item = GetDlgItem(sample))
            item->Invalidate();
    }
    RestartTickerTimers(true);
}

void CSetProperty::ChooseFont()
{
    DynNewsSettings& settings = DynNewsWnd::Settings();
    // The dialog works on a copy, so cancelling leaves the record's font untouched.
    LOGFONTA current = settings.font;
    CFontDialog dialog(&current, CF_EFFECTS | CF_SCREENFONTS, nullptr, this);
    if (dialog.DoModal() != IDOK)
        return;
    LOGFONTA chosen{};
    dialog.GetCurrentFont(&chosen);
    // Kept in the record's own encoding.
    const std::string face = Utf8ToGbk(TruncateUtf8ToGbkBytes(
        std::string_view(chosen.lfFaceName, strnlen(chosen.lfFaceName, LF_FACESIZE)), LF_FACESIZE - 1));
    // Clearing the whole field first leaves no tail of a longer name behind a shorter one. At most
    // LF_FACESIZE - 1 (31) bytes are copied, so the last byte stays zero as terminator.
    std::memset(chosen.lfFaceName, 0, LF_FACESIZE);
    std::memcpy(chosen.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
    // RecreateFont takes no argument, so the new font goes into the record first and the previous
    // one is put back if it returns false.
    const LOGFONTA previous = settings.font;
    settings.font = chosen;
    if (DynNewsWnd::RecreateFont())
        RestartTickerTimers(true);
    else
        settings.font = previous;
    // Read back from the record, so after a failure the button shows the previous font again.
    SetDlgItemText(kFontButton, FontButtonText(settings));
}

void CSetProperty::ApplySpeed()
{
    int minimum = 0;
    int maximum = 100;
    m_speed.GetRange(minimum, maximum);
    DynNewsSettings& settings = DynNewsWnd::Settings();
    settings.period = DynNewsPeriodOfSlider(m_speed.GetPos(), minimum, maximum);
    // A period of 0 passes false here; any other value passes true.
    RestartTickerTimers(settings.period != 0);
}

void CSetProperty::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Taken when the thumb is let go (or moved by key or page step).
    if (m_speed.m_hWnd && (nSBCode == TB_ENDTRACK || nSBCode == TB_THUMBPOSITION))
        ApplySpeed();
    CPymPropertyPage::OnHScroll(nSBCode, nPos, pScrollBar);
}

HBRUSH CSetProperty::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    const int id = pWnd ? pWnd->GetDlgCtrlID() : 0;
    if (id == kTextSample || id == kBackSample || id == kWindowSample) {
        const COLORREF colour = SampleColour(DynNewsWnd::Settings(), id);
        // The page keeps ownership of the brush it returns, so it has to outlive the call; a local
        // brush would be destroyed before the control is painted.
        CBrush& brush = m_sampleBrushes[SampleIndex(id)];
        if (!brush.GetSafeHandle())
            brush.CreateSolidBrush(colour);
        // Text and background get the same colour, so any caption of the sample control blends
        // into the swatch.
        pDC->SetTextColor(colour);
        pDC->SetBkColor(colour);
        return static_cast<HBRUSH>(brush.GetSafeHandle());
    }
    return CPymPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}

CScollSetSheet::CScollSetSheet(LPCSTR caption, CWnd* parent) : CQKPropertySheetBase(caption, parent)
{
    // The page is a member of the sheet, so it lives exactly as long as the sheet that holds it.
    AddPage(&m_page);
}

INT_PTR RunTickerSettingsSheet(CWnd* ticker)
{
    CScollSetSheet sheet("设置", ticker);
    return sheet.DoModal();
}
