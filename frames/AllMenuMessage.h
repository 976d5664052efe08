#pragma once
// "PYM_ALL_MENU_MSG": a menu entry that names what it opens by its text
// (a block of the block-file popups, a split-page template of the page
// files) reaches the page frame with its id and text.

#include <cstdint>
#include <functional>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CPageFrameBase;
class CQKChildFrame;

// The message's record: the entry's id, then its text.
struct AllMenuItemRecord {
    int32_t id = 0;
    const char* text = nullptr;
};

constexpr UINT BLOCK_FILE_ENTRY_LAST = 41437;
constexpr UINT PAGE_TEMPLATE_ENTRY_FIRST = 40625;
constexpr UINT PAGE_TEMPLATE_ENTRY_LAST = 40645;
// The split page the page files are loaded into.
constexpr int SPLIT_STOCK_POOL_TEMPLATE = 28495;

// Loads a page file into a split page frame (its layout operations live
// with the page framework's split frame); installed by its owner.
using SplitTemplateLoader = std::function<void(CPageFrameBase* splitFrame, const CString& path)>;
void SetSplitTemplateLoader(SplitTemplateLoader loader);

// 1 when the entry was carried out: a block entry opens the quote board on
// that block, a page file opens in the split page; 0 for an empty text or
// another id.
LRESULT HandleAllMenuMessage(CQKChildFrame& frame, WPARAM id, LPARAM record);
