#pragma once
// CNewsTreeCtrl: the information tree control of the information tree bar.
// A click on an item's label (or Enter on a leaf) opens the item; a
// stock-selection item (kind 7) asks the server for its stock list (0x0506),
// and the answer, when it names one of this tree's records, is written as a
// block file whose name goes to the active page frame (selection 4101).
// The item records belong to the bar that fills the tree.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/controls/TreeCtrl.h"

struct CommEvent;
struct InfoTreeItem;

constexpr uint16_t PKT_INFO_STOCK_LIST = 0x0506;
constexpr uint8_t INFO_ITEM_OWN_FILE = 5;
constexpr uint8_t INFO_ITEM_STOCK_LIST = 7;

// A stock-list request (0x0506): the serial at byte 2, the number of 8-byte
// body units at 16, the parameter at 20, the text's length at 24 and the
// text (GBK) from 28, zero padded. The packet's length goes to length.
// Made with AllocRequestPacket; the caller hands it on or frees it.
uint8_t* BuildStockListRequest(const CString& text, uint8_t serial, int16_t* length, int32_t parameter);

// Writes the stock list of a 0x0506 answer (CR LF separated lines
// "kind,exchange,code[,label]") as the block file `blockName`.blk in the
// block folder: "SELF" and one line per listed stock the stock tables hold.
// The block's name, or empty when the answer holds no line, the name is not
// a plain file name or the file cannot be written.
CString WriteStockListBlock(const CString& blockName, const CommEvent& answer);

class CNewsTreeCtrl : public CTreeCtrl {
public:
    // Opens the item (NULL: nothing) as a click on its label does.
    void OpenItem(HTREEITEM item);
    // True when some item of the tree carries the record.
    bool HoldsRecord(const InfoTreeItem* record) const;
    // "PYM Comm Data" with a transport event: a stock-list answer to one of
    // the tree's requests becomes a block. 1 when taken.
    LRESULT OnStockListAnswer(const CommEvent* event);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HTREEITEM FindRecord(HTREEITEM first, const InfoTreeItem* record) const;
    void ToggleOrOpen(HTREEITEM item);
    void OpenOwnFile(HTREEITEM item, const InfoTreeItem& record);
};
