#pragma once
// The block menus of the page frame (commands 26201-28401): the frame
// carries out a few ids itself (the system stock pool, the common blocks a
// stock is added to, the stock chooser of the sub-pages, the tools that
// other subsystems own) and hands the rest to the page view, opening the
// quote board first when no page can take them.

#include <functional>

#include "platform/base/WinTypes.h"

class CCmdUI;
class CQKBaseView;
class CQKChildFrame;

constexpr UINT BLOCK_MENU_FIRST = 26201;
constexpr UINT BLOCK_MENU_LAST = 28401;

// Windows of other subsystems the menu opens; a missing one does nothing.
struct BlockMenuHooks {
    std::function<void()> screenCapture;                            // 27191
    std::function<void(CQKChildFrame& frame)> serverScreening;     // 27189, made once
    std::function<void(CQKChildFrame& frame)> displayFields;       // 27220, modal
    // The server's block file of the name, answered to the owner key.
    std::function<void(const char* blockName, UINT owner)> requestBlockFile;
    // A code text for the page views' stock chooser ("272;74": sub-page J).
    std::function<void(const char* codeText)> openByCodeText;
};
void SetBlockMenuHooks(BlockMenuHooks hooks);
const BlockMenuHooks& GetBlockMenuHooks();

void OnBlockMenuCommand(CQKChildFrame& frame, UINT id);
void OnUpdateBlockMenu(CQKChildFrame& frame, CCmdUI* ui);

// The common blocks of the block folder ("常用板块" of "block.def" and
// "UsrDefblock.def"), in file order.
class CStringArray;
void ReadCommonBlockNames(CStringArray& names);
