#pragma once
// CExchPageBase: a page of the trading-system test sheet. Each page edits
// its own copy of one part of the engine's settings and applies it to the
// engine when it is left forward or the test is run; Enter moves the sheet
// on.

#include <memory>

#include "formgate/tools/backtest/ExchSettings.h"
#include "formgate/wizard/TitleDialog.h"

class CExchCalcMain;

// The engine whose settings the test pages edit (the open sheet's).
CExchCalcMain*& CurrentTestEngine();

// Message boxes of the back-test windows.
int ExchMessage(CWnd* owner, const char* text);

class CExchPageBase : public CTitleDialog {
public:
    CExchPageBase(UINT templateId, CWnd* parent) : CTitleDialog(templateId, parent) {}

    // Applies the page's part to the engine (none: the current test engine):
    // its answer, 0 without an engine or a part.
    virtual int ApplySettings(CExchCalcMain* engine = nullptr);
    // ApplySettings, then the engine's optimisation set from the part's
    // formula with nothing optimised; 1 when both did.
    virtual int ApplyAndLoadParams(CExchCalcMain* engine = nullptr);
    // Reads and checks the controls into the part; 0 when a check failed.
    virtual int SaveControls() { return 0; }
    // Copies a part of the page's kind; 0 for another kind.
    virtual int AttachSettings(const ExchSettingPart& part) { return 0; }

    ExchSettingPart* Part() const { return m_part; }
    // The page title of the sheet's caption.
    virtual CString Title() const = 0;

protected:
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnShowPage() override;
    // "系统评测-" + formula name + "-" + title.
    void SetSheetCaption();

    ExchSettingPart* m_part = nullptr;
};
