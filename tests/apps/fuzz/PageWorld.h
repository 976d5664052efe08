#pragma once
// What the page fuzz entries and their seed writer share: the program's page
// set-up in a data root of the run's own (the application, a main window, the
// markets of the answer entries, the chart panes and right tables, the twenty
// page templates), opening a page as the program does and closing it again.

#include <cstdint>

class CPageFrameBase;
class CQKChildFrame;

namespace page_fuzz {

constexpr int kTemplateCount = 20;

// Makes the set-up once; later calls do nothing.
void InstallWorld();
// The template id of the row (taken modulo kTemplateCount).
int TemplateId(int row);
// Opens a page of the template as the program opens a saved page: from
// the page file at `path` (the page's defaults when it cannot be read), or
// a new page when `path` is null. The page frame, or null when none opened.
CPageFrameBase* OpenPage(int templateId, const char* path);
// The page frame as the program's page frames are (null for another).
CQKChildFrame* ChildFrameOf(CPageFrameBase* frame);
// Closes every page and handles what that posted.
void CloseAllPages();
// Handles what is queued now, bounded.
void PumpPending();
// The page file the entries open and the seed writer saves, as the program
// spells it and as this system does.
const char* FuzzPagePath();
const char* FuzzPageNativePath();

}  // namespace page_fuzz
