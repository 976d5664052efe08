/*
 * Routes the block menu's command ids and sets the state of its items. A command is first recorded
 * in the frame, then tried against the ids the frame runs itself; what is left needs a live page
 * view, and the quote board is opened when there is none or the page is a CViewInfo. After that
 * the id decides between the page, a hook and adding the page's stock to a block, and unmatched
 * ids go to the page. The update path reads the recorded command back to tick an item.
 */
#include "frames/BlockMenuCommands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/BlockFiles.h"
#include "core/FolderTable.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PageStockRecord.h"
#include "draw/base/PublicData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/BlockCatalogueMenu.h"
#include "frames/FunctionCommands.h"
#include "frames/FunctionCommandUpdate.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Array.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/WinUser.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

constexpr int kQuoteBoardTemplate = 26201;
constexpr const char* kCommonBlocks = "常用板块";
constexpr const char* kSystemPool = "系统股票池";
// Ids that add the page's stock to a system block.
constexpr UINT SYSTEM_BLOCK_ADD_FIRST = 26565;
constexpr UINT SYSTEM_BLOCK_ADD_LAST = 26575;

BlockMenuHooks& Hooks()
{
    static BlockMenuHooks hooks;
    return hooks;
}

// Both ends belong to the range: {26576, 26636} covers 61 ids.
struct IdRange {
    UINT first;
    UINT last;
    bool Has(UINT id) const { return id >= first && id <= last; }
};

// Ids the page view carries out as they come.
constexpr IdRange kToPage[] = {{26576, 26636}, {26637, 27107}, {27108, 27188}, {27797, 27817}, {27818, 27868}};

// A view whose window is already gone counts as no page, so callers need only test for NULL.
CQKBaseView* LivePage(CQKChildFrame* frame)
{
    CQKBaseView* view = frame ? frame->GetActiveBaseView() : nullptr;
    return view && ::IsWindow(view->m_hWnd) ? view : nullptr;
}

void ToPage(CQKBaseView* page, UINT id)
{
    if (page)
        page->SendMessage(WM_COMMAND, id, 0);
}

// The quote board opened or brought forward; its page view, else `fallback`
// when no frame resulted; NULL when the board's frame has no page view.
CQKBaseView* QuoteBoardPage(CQKBaseView* fallback)
{
    CPageFrameBase* board = OpenPageByTemplateId(kQuoteBoardTemplate, TRUE);
    if (!board)
        return fallback;
    return LivePage(dynamic_cast<CQKChildFrame*>(board));
}

// Adds the page's stock to the block (kept once).
void AddStockToBlock(CQKBaseView* page, const CString& block)
{
    CStockInfo* stock = page ? page->GetCurStockInfo(0) : nullptr;
    if (!stock || block.IsEmpty())
        return;
    GetPublicData()->AddBlockCodes(block, {stock->m_code}, true);
}

// The system stock pool: the server is asked for its present file and the
// quote board shows the file there is now.
void OpenSystemPool(CQKChildFrame& frame)
{
    if (Hooks().requestBlockFile)
        Hooks().requestBlockFile(kSystemPool, 27190);
    DragDataRecord record{};
    record.Clear();
    record.SetText(kSystemPool);
    tidemark::window::SendPayload<drag::SelectBlock>(frame.m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
}

// True means the id is used up, even when its hook is empty, so the caller must not pass it on to
// a page.
bool RunFrameOwnId(CQKChildFrame& frame, UINT id)
{
    BlockMenuHooks& hooks = Hooks();
    switch (id) {
    case 27331: {
        CString text;
        text.Format("%i;%i", 272, 74);
        if (hooks.openByCodeText)
            hooks.openByCodeText(text);
        return true;
    }
    case 27191:
        if (hooks.screenCapture)
            hooks.screenCapture();
        return true;
    case 27190:
        OpenSystemPool(frame);
        return true;
    case 27189:
        if (hooks.serverScreening)
            hooks.serverScreening(frame);
        return true;
    case 26227:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Replaces the whole set: a member left empty in the new hooks is empty afterwards, whatever was
// installed before.
void SetBlockMenuHooks(BlockMenuHooks hooks) { Hooks() = std::move(hooks); }

const BlockMenuHooks& GetBlockMenuHooks() { return Hooks(); }

void ReadCommonBlockNames(CStringArray& names)
{
    const CString folder = GetFolderPath(FOLDER_MARKET_BLOCK);
    names.RemoveAll();
    CPublicData::ReadIniKeys(kCommonBlocks, names, folder + "block.def", folder + "UsrDefblock.def");
}

void OnBlockMenuCommand(CQKChildFrame& frame, UINT id)
{
    CQKBaseView* page = LivePage(&frame);
    // Recorded before any branch can return, since OnUpdateBlockMenu compares item ids with it.
    frame.SetLastBlockCommand(id);
    if (RunFrameOwnId(frame, id))
        return;

    if (!page || IsKindOfClassName(page, "CViewInfo")) {
        // When the board cannot be opened, a CViewInfo page stays the target, while a missing page
        // stays NULL and ends the command.
        page = QuoteBoardPage(page);
        if (!page)
            return;
    }
    if (std::any_of(std::begin(kToPage), std::end(kToPage), [id](const IdRange& r) { return r.Has(id); })) {
        ToPage(page, id);
        return;
    }
    if (id == 27220) {
        if (Hooks().displayFields)
            Hooks().displayFields(frame);
        return;
    }
    if (id >= 27221 && id <= 27280) {
        // These ids go to the quote board even when another page is live; that page gets them only
        // if no board frame results.
        ToPage(QuoteBoardPage(page), id);
        return;
    }
    if (id >= SYSTEM_BLOCK_ADD_FIRST && id <= SYSTEM_BLOCK_ADD_LAST) {
        // If the lookup gives an empty block name, AddStockToBlock returns without adding
        // anything.
        AddStockToBlock(page, FindSystemBlockOfCommand(id));
        return;
    }
    if (id >= 26257 && id <= 26262) {
        CStringArray names;
        ReadCommonBlockNames(names);
        // 26258 gives index 0 and 26262 gives 4. 26257 would give -1, so the test below excludes
        // it; an id past the last name adds nothing either.
        const INT_PTR index = static_cast<INT_PTR>(id) - 26258;
        if (id != 26257 && index < names.GetSize())
            AddStockToBlock(page, names[index]);
        return;
    }
    ToPage(page, id);
}

void OnUpdateBlockMenu(CQKChildFrame& frame, CCmdUI* ui)
{
    CQKBaseView* page = LivePage(&frame);
    // Without a live page the item keeps the state it came with.
    if (!page || !ui)
        return;
    // Rules of the page views (the large-font check of 27332) come first.
    if (RunRegisteredCommandUpdate(frame, ui))
        return;
    const UINT id = ui->m_nID;
    if (id == SYSTEM_BLOCK_PLACEHOLDER) {
        FillSystemBlockMenu(ui);
        return;
    }
    // While the pane kind is 15, only the item chosen last is ticked; for other kinds the check
    // state is left alone.
    if (id >= 27818 && id <= 27868 && page->GetPaneKind(nullptr) == 15)
        ui->SetCheck(id == frame.GetLastBlockCommand() ? 1 : 0);
    if (id >= 27321 && id <= 27331) {
        // The page keeps the letter of the sub-page it shows (64 on, J for
        // the chooser's 27331) with bit 8 set.
        const PageStockRecord* context = page->GetContextBlock();
        if (context && context->m_nPageKind == 272) {
            // 27321 gives 64, 27330 gives 73 and 27331 gives 74, which the page holds as 330 (74 +
            // 256).
            const int letter = id == 27331 ? 74 : 64 + static_cast<int>(id - 27321);
            ui->SetRadio(context->m_nParam == (letter | 0x100));
        }
        return;
    }
    const PageStockRecord* current = page->GetCurCode();
    // The item is only disabled here, never enabled again, so on other page kinds its state stays
    // as it was.
    if (id == 26233 && current && current->m_nPageKind == 144)
        ui->Enable(FALSE);
}
