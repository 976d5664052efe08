/*
 * Turns page command ids into saving, opening and style switching. The save commands work on the
 * active frame, while the cell commands and the style switch start from the frame that received
 * the command. Where a hook is installed it replaces the frame's own dialog. A style switch runs
 * from SwitchPageStyle, which stores and loads the style, to ApplyWindowStyle, which swaps the
 * open pages for the new start page.
 */
#include "frames/PageStyleCommands.h"

#include <utility>
#include <vector>

#include "core/RunLog.h"
#include "core/StockInfo.h"
#include "draw/base/PublicData.h"
#include "frames/FrameCommandActions.h"
#include "frames/FrameKeys.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "info/PageStyleProfile.h"
#include "platform/base/Profile.h"
#include "platform/window/WinUser.h"
#include "pages/PageSettings.h"
#include "pages/PymDlgNewPage.h"
#include "pages/QKDoc.h"
#include "pages/QKSplitViewBase.h"

namespace {

PageStyleHooks& Hooks()
{
    static PageStyleHooks hooks;
    return hooks;
}

// Null also when the active page frame is of another class, so callers must test the result.
CQKChildFrame* ActiveFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

CQKDoc* FrameDocument(CQKChildFrame* frame)
{
    return frame ? dynamic_cast<CQKDoc*>(frame->GetPageDocument()) : nullptr;
}

HWND Owner(CQKChildFrame* frame) { return frame ? frame->m_hWnd : nullptr; }

// Saves the record through the frame's document; tells the user when the
// frame has none.
bool SaveWithDocument(CQKChildFrame* frame, const PageInfo& page, int mode)
{
    if (CQKDoc* doc = FrameDocument(frame))
        return doc->SavePage(&page, mode) != FALSE;
    ShowFrameMessageBox(Owner(frame), "未知错误！", "提示", MB_OK | MB_ICONWARNING);
    return false;
}

bool AskPageName(CQKChildFrame* frame, PageInfo* working)
{
    if (Hooks().askPageName)
        return Hooks().askPageName(working);
    CPymDlgNewPage dialog(frame);
    dialog.m_strTitle = "页面另保存为...";
    dialog.m_nMode = CPymDlgNewPage::kSaveAs;
    // The dialog edits its own copy of the record; on cancel the caller's record is left
    // unchanged.
    dialog.m_page.CopyFrom(working);
    if (dialog.DoModal() != IDOK)
        return false;
    working->CopyFrom(&dialog.m_page);
    return true;
}

void OpenPageDialog(const CString& name, int flag)
{
    if (Hooks().openPageDialog)
        Hooks().openPageDialog(name, flag);
    else
        CQKChildFrame::OpenPageDialog(name, flag);
}

}  // namespace

void SetPageStyleHooks(PageStyleHooks hooks) { Hooks() = std::move(hooks); }

void DispatchPageStyleCommand(CQKChildFrame& frame, UINT id)
{
    // Ids that match no branch, such as 40612 between the cell commands and the style switches,
    // are ignored.
    if (id == 40502) {
        if (Hooks().savePageAs)
            Hooks().savePageAs("", 0);
        else
            CQKChildFrame::SavePageAs("", nullptr);
    } else if (id == 40504) {
        SaveCurrentPage();
    } else if (id == 40505) {
        CQKChildFrame* active = ActiveFrame();
        if (!active || active->GetPageInfo().m_strName.IsEmpty())
            return;
        // A copy, so that a name typed by the user does not alter the open frame's record.
        // SavePageUnderName needs the old name there to compare with the new one.
        PageInfo working(active->GetPageInfo());
        if (AskPageName(active, &working))
            SavePageUnderName(working);
    } else if (id == 40506) {
        OpenPageDialog("", 1);
    } else if (id == 40507) {
        CQKChildFrame* active = ActiveFrame();
        if (active && active->IsMultiViewFrame())
            if (CQKDoc* doc = FrameDocument(active))
                doc->SavePage(&active->GetPageInfo(), CQKDoc::kSaveAndClose);
    } else if ((id >= 40508 && id <= 40513) || id == 40521 || id == 40522 || (id >= 40531 && id <= 40611)) {
        // The cell menu's commands act on the split cell of the active view.
        if (CQKSplitViewBase* cell = FindEnclosingSplitView(frame))
            cell->RunMenuCommand(static_cast<int>(id));
    } else if (id >= PAGE_STYLE_SWITCH_FIRST && id <= PAGE_STYLE_SWITCH_LAST) {
        // 40613 gives index 0 and 40623 gives 10. The style list may be shorter, which
        // SwitchPageStyle checks.
        SwitchPageStyle(frame, static_cast<int>(id - PAGE_STYLE_SWITCH_FIRST));
    }
}

bool SaveCurrentPage()
{
    CQKChildFrame* frame = ActiveFrame();
    if (!frame || frame->GetPageInfo().m_strName.IsEmpty())
        return false;
    const PageInfo& page = frame->GetPageInfo();
    GetPageSettings().WritePageBasics(&page, FALSE);
    return SaveWithDocument(frame, page, CQKDoc::kSaveUnlessProtected);
}

bool SavePageUnderName(const PageInfo& chosen)
{
    CQKChildFrame* frame = ActiveFrame();
    if (!frame || frame->GetPageInfo().m_strName.IsEmpty() || chosen.m_strName.IsEmpty())
        return false;
    // Case is ignored, so "Main" cannot be saved as "MAIN" either.
    if (chosen.m_strName.CompareNoCase(frame->GetPageInfo().m_strName) == 0) {
        ShowFrameMessageBox(Owner(frame), "不能保存和当前相同的页面!", "提示", MB_OK | MB_ICONWARNING);
        return false;
    }
    PageInfo existing;
    if (GetPageSettings().ReadPage(chosen.m_strName, &existing) != 0) {
        CString question;
        question.Format("页面\" %s \"已经存在，是否覆盖？", static_cast<const char*>(chosen.m_strName));
        // No is the default button, and any answer but Yes leaves before something is written.
        if (ShowFrameMessageBox(Owner(frame), question, "提示", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return false;
        // An open page of that name keeps what it shows before it is replaced.
        if (auto* open = CQKChildFrame::FindFrameByPageName(chosen.m_strName); open && open != frame)
            SaveWithDocument(open, open->GetPageInfo(), CQKDoc::kSaveAndClose);
    }
    GetPageSettings().WritePageBasics(&chosen, FALSE);
    frame->SetPageRecord(&chosen, TRUE);
    if (CQKBaseView* view = frame->GetActiveBaseView())
        view->AddViewStyle(2, TRUE);
    // This save decides the result. The one after it uses the closing mode and its result is not
    // looked at, and the page is then opened again by the name in the chosen record, not through
    // the frame.
    if (!SaveWithDocument(frame, chosen, CQKDoc::kSaveAlways))
        return false;
    SaveWithDocument(frame, chosen, CQKDoc::kSaveAndClose);
    OpenPageDialog(chosen.m_strName, 1);
    return true;
}

bool SwitchPageStyle(CQKChildFrame& frame, int index)
{
    CPublicData* data = GetPublicData();
    CStringArray& names = data->GetStyleNames();
    // With three styles, indexes 0 to 2 pass, and command 40616 (index 3) ends here with the log
    // line.
    if (index < 0 || index >= names.GetSize()) {
        WriteErrorLog("Tidemark", "QKChildFrame", 5114, "风格切换出错了");
        return false;
    }
    // LoadWindowStyle is given no name; the choice is passed on through this file, so the write
    // has to come before the load. If either fails, the open pages stay as they are.
    if (!::WritePrivateProfileStringA(STYLE_SECTION, STYLE_KEY_CURRENT, names[index], GetWindowStylePath()))
        return false;
    if (!data->LoadWindowStyle())
        return false;
    ApplyWindowStyle(frame);
    return true;
}

namespace {

// Every page frame but the one kept is closed; the copy because closing
// changes the list. The frame whose command is running closes once the
// command is done, not under its own handler.
void CloseOtherFrames(const CPageFrameBase* kept, const CPageFrameBase* running)
{
    const std::vector<CPageFrameBase*> frames = CPageFrameBase::Frames();
    for (CPageFrameBase* other : frames) {
        if (other == kept || !::IsWindow(other->m_hWnd))
            continue;
        if (other == running)
            other->PostMessage(WM_CLOSE, 0, 0);
        else
            other->SendMessage(WM_CLOSE, 0, 0);
    }
}

}  // namespace

void ApplyWindowStyle(CQKChildFrame& frame)
{
    StockCode remembered{};
    bool haveStock = false;
    CString stockText;
    if (CQKBaseView* view = frame.GetActiveBaseView())
        if (CStockInfo* stock = view->GetCurStockInfo(0)) {
            // The code is copied rather than the pointer kept, because the view and its stock may
            // change while pages are closed and opened below.
            remembered = stock->m_code;
            haveStock = true;
            stockText = stock->GetCode();
        }
    // The frame is passed as the one kept, so it is skipped before the test for the running frame.
    // The others are closed by SendMessage, which returns only after their handlers have run.
    CloseOtherFrames(&frame, &frame);
    // The new style's start page, for the stock that was shown (else the
    // style's own stock); the frame that opens is the one page left.
    PageStyleRecord style;
    CQKChildFrame* opened = nullptr;
    if (GetPageStyleProfile()->LoadCurrentPageStyle(&style)) {
        // A remembered stock wins. Otherwise the style's default counts only if its market is not
        // 0; failing that, both calls below get a null stock.
        const StockCode& stock = haveStock ? remembered : style.m_defaultStock;
        const bool anyStock = haveStock || stock.m_wMarket != 0;
        CString pageName;
        CQKChildFrame::ResolvePageForStock(&pageName, style.m_strDefaultPage, anyStock ? &stock : nullptr);
        opened = frame.OpenPageByName(pageName, anyStock ? &stock : nullptr);
    }
    // Runs while the old frame still exists, since its closing is only posted afterwards.
    if (Hooks().applyStyle)
        Hooks().applyStyle(frame, stockText);
    // If no page opened, the old frame stays, so the user is not left without one. If the opened
    // frame is this same frame, it is the one kept.
    if (opened)
        CloseOtherFrames(opened, &frame);
}
