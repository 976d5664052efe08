#pragma once
// The ticker's settings sheet "设置" with its one page "外观设置": the
// colours, font, scrolling speed and click mode of the record every ticker
// shares, edited in place (colour and font changes reach all tickers at once).

#include "platform/controls/SliderCtrl.h"
#include "platform/gdi/GdiObject.h"
#include "controls/PymPropertyPage.h"
#include "controls/QKPropertySheetBase.h"

struct DynNewsSettings;

class CSetProperty : public CPymPropertyPage {
    DECLARE_DYNCREATE(CSetProperty)
public:
    static constexpr UINT kTemplate = 133;
    static constexpr int kTextSample = 1010;
    static constexpr int kBackSample = 1004;
    static constexpr int kWindowSample = 1014;
    static constexpr int kFontButton = 1008;
    static constexpr int kSpeedSlider = 1009;
    static constexpr int kSingleClick = 1011;
    static constexpr int kSecondClick = 1012;

    CSetProperty();

    BOOL OnInitDialog() override;
    // "face,height" of the shared font.
    static CString FontButtonText(const DynNewsSettings& settings);
    // A colour sample clicked: the colour dialog on its colour.
    void ChooseColour(int sample);
    void ChooseFont();
    // The speed slider let go at its position.
    void ApplySpeed();

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

    CSliderCtrl m_speed;
    CBrush m_sampleBrushes[3];
};

class CScollSetSheet : public CQKPropertySheetBase {
public:
    CScollSetSheet(LPCSTR caption, CWnd* parent);

    CSetProperty m_page;
};

// Runs the sheet modally over the ticker; its result (IDOK, IDCANCEL).
INT_PTR RunTickerSettingsSheet(CWnd* ticker);
