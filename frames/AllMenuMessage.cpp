/*
 * Carries out a menu entry according to the range its id falls in. A block entry is sent to the
 * frame as a selection record made from its text; a page-template entry opens the split page and
 * passes the file path to the installed loader. The text must be non-empty in both cases.
 */
#include "frames/AllMenuMessage.h"

#include <utility>

#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/BlockCatalogueMenu.h"
#include "frames/QKChildFrame.h"
#include "platform/window/WinUser.h"
#include "pages/ChildFrameSplit.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

SplitTemplateLoader& Loader()
{
    static SplitTemplateLoader loader;
    return loader;
}

}  // namespace

void SetSplitTemplateLoader(SplitTemplateLoader loader) { Loader() = std::move(loader); }

LRESULT HandleAllMenuMessage(CQKChildFrame& frame, WPARAM id, LPARAM record)
{
    const auto* item = reinterpret_cast<const AllMenuItemRecord*>(record);
    if (!item || !item->text || !*item->text)
        return 0;
    const CString text = item->text;
    if (id >= BLOCK_FILE_ENTRY_FIRST && id <= BLOCK_FILE_ENTRY_LAST) {
        // The text names the block: the three catalogues share their ids.
        DragDataRecord selection;
        selection.Reset();
        selection.SetText(text);
        tidemark::window::SendPayload<drag::SelectBlock>(frame.m_hWnd, RWM_COMPILE_DRAG_DATA, &selection);
        return 1;
    }
    if (id >= PAGE_TEMPLATE_ENTRY_FIRST && id <= PAGE_TEMPLATE_ENTRY_LAST) {
        // Null when the page did not open or is a frame of another type; both count as not carried
        // out.
        auto* split = dynamic_cast<CChildFrameSplit*>(OpenPageByTemplateId(SPLIT_STOCK_POOL_TEMPLATE, TRUE));
        if (!split)
            return 0;
        split->ActivateFrame(-1);
        // The split page stays open and 1 is returned even with no loader installed.
        if (Loader())
            Loader()(split, GetFolderPath(FOLDER_SPLIT_STOCK_POOL) + text);
        return 1;
    }
    return 0;
}
