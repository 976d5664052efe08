#pragma once
// What the information views offer the page frames' information menus and
// trees (the program installs them at start): a link's text shown in an
// information page, the information server's request for an item of a tree
// file, and the per-stock online data page.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQKBaseView;
class CQKChildFrame;
class CWnd;
struct StockCode;
struct DragDataRecord;
struct PageStockRecord;
struct BarInfoRow;
struct InfoMineGroup;

// Shows an address or a file in the view when it is an information page
// (flag 0 without, 1 with the address bar); FALSE for another view.
BOOL ShowInfoLinkText(CQKBaseView* view, const CString& text, int flag);
// Asks for the list of a tree file's entry (provider section, key) through
// the frame; the answer's owner key is `owner` (0x0502: shown as content).
// FALSE when the entry names no path.
BOOL SendInfoTreeRequest(CQKChildFrame& frame, const CString& section, const CString& key, const char* file,
                         uint32_t owner);
// The information-file request a chart pane asks for (the draw library's
// InfoFileRequestBuilder): the record's stock, the area id as owner key, the
// current serial; a packet made with AllocRequestPacket, or NULL.
uint8_t* BuildPaneInfoRequest(const PageStockRecord* record, int areaId, const char* keyText, uint16_t type,
                              const char* file, short* length);
// Opens the company-data page (资料浏览) and shows the record's address in it
// (code 4115: without the address bar). FALSE without a record or a page.
BOOL OpenStockInfoPage(CQKChildFrame& frame, WPARAM code, DragDataRecord* record);

// The chart panes' readings of their information-list answers (0x0501 or
// 0x0502 whose tree line names the list's key format): the after-close list
// (kind 105) as one row per item on its date, the minute information (kind
// 0x60) as its date groups, each item at its time (hhmmss). False for any
// other answer, a length the answer does not hold, or no items.
bool ReadAfterCloseRows(const uint8_t* answer, int length, std::vector<BarInfoRow>* rows);
bool ReadMinuteInformation(const uint8_t* answer, int length, std::vector<InfoMineGroup>* groups);
// Opens a bar's after-close rows (as ReadAfterCloseRows made them) in the
// information browser for the chart in the view, the first item shown.
void OpenAfterCloseItems(CWnd* view, const StockCode* stock, std::span<const BarInfoRow> rows);
// Installs them where the panes look for them (the program does at start).
void InstallPaneInformationReaders();
