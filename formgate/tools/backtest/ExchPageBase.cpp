/*
 * Shared plumbing for the back-test pages: it holds the pointer to the engine under test, hands a
 * page's part to that engine and keeps the sheet's caption in step with the page shown. Callers
 * reach the engine through one static pointer that starts null, so every use here checks it first.
 */
#include "formgate/tools/backtest/ExchPageBase.h"

#include "formgate/tools/backtest/ExchCalcMain.h"
#include "formgate/wizard/PageSheetDialog.h"
#include "formula/engine/Expression.h"
#include "platform/window/WinUser.h"

CExchCalcMain*& CurrentTestEngine()
{
    static CExchCalcMain* engine = nullptr;
    return engine;
}

int ExchMessage(CWnd* owner, const char* text)
{
    return ::MessageBoxA(owner ? owner->m_hWnd : nullptr, text, "评测系统提示", MB_OK | MB_ICONWARNING);
}

int CExchPageBase::ApplySettings(CExchCalcMain* engine)
{
    if (!engine)
        engine = CurrentTestEngine();
    if (!engine || !m_part)
        return 0;
    return engine->ApplySettings(*m_part);
}

int CExchPageBase::ApplyAndLoadParams(CExchCalcMain* engine)
{
    if (!ApplySettings(engine))
        return 0;
    CExchCalcMain* current = CurrentTestEngine();
    return current && current->InitOptimizeFromFormula(false) ? 1 : 0;
}

BOOL CExchPageBase::PreTranslateMessage(MSG* msg)
{
    // Both messages of one Enter press are swallowed, but only WM_KEYDOWN is forwarded, so the
    // sheet sees a single Enter. Without a sheet the key is still consumed.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_RETURN) {
        if (msg->message == WM_KEYDOWN)
            if (CWnd* sheet = GetSheet())
                sheet->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
        return TRUE;
    }
    return CTitleDialog::PreTranslateMessage(msg);
}

void CExchPageBase::SetSheetCaption()
{
    CWnd* sheet = GetSheet();
    if (!sheet)
        return;
    const CExchCalcMain* engine = CurrentTestEngine();
    const CExpression* formula = engine ? engine->Formula() : nullptr;
    sheet->SetWindowText(formula ? "系统评测-" + formula->GetName() + "-" + Title() : "系统评测-" + Title());
}

void CExchPageBase::OnShowPage() { SetSheetCaption(); }
