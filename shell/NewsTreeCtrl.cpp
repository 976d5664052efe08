/*
 * Opens items of an information tree and turns the server's stock lists into block files. OpenItem
 * shows an own file in the browser or sends a request stamped with a serial and the record's owner
 * key. The answer comes back later through WindowProc to OnStockListAnswer, which uses both to
 * find the record again, has WriteStockListBlock write the file and sends the block's name to the
 * active page frame. The tree may have changed in between, so the record is looked up in it before
 * use.
 */
#include "shell/NewsTreeCtrl.h"
#include "platform/base/ShownPath.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "comm/Packet.h"
#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "core/SplitString.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/RequestGrouping.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "info/InfoRecordFile.h"
#include "info/InfoRequests.h"
#include "info/views/DlgQuenlorDataBrowse.h"
#include "platform/base/TextEncoding.h"
#include "platform/controls/CommCtrl.h"
#include "shell/DlgToolBarInfoTree.h"
#include "shell/MainFrame.h"

namespace {

constexpr WPARAM kSelectBlock = 4101;
constexpr int kStockListChannel = 258;  // the quote channel's connection kind
constexpr UINT kStockListFlags = REQUEST_NO_REGISTER | 2;
constexpr const char* kStockTypeFile = "SelectStockType.ini";

// A block name is a file name of the block folder, never a path.
bool IsPlainFileName(const CString& name)
{
    // The name is joined to the block folder's path, so separators, a colon, "." and ".." could
    // lead elsewhere and are refused, as is an empty name.
    const std::string_view text(name.GetString());
    return !text.empty() && text != "." && text != ".." && text.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace

uint8_t* BuildStockListRequest(const CString& text, uint8_t serial, int16_t* length, int32_t parameter)
{
    const std::string gbk = Utf8ToGbk(text.GetString());
    // Units of 8 bytes: the parameter, the length and the text with room for a
    // terminator; a body that ends exactly at a unit's end gets one more.
    const size_t units = std::min<size_t>((gbk.size() + 9) / 8 + (gbk.size() % 8 == 7 ? 0 : 1), 4000);
    // A text of 10 bytes gives 19 / 8 + 1 = 3 units and a packet of 20 + 24 = 44 bytes; 7 bytes
    // give 16 / 8 + 0 = 2 units, the text and its terminator just filling the second. The cap of
    // 4000 units allows at most 32020 bytes, which still fits the int16_t length, and cuts the
    // text to 31992 bytes.
    const int size = static_cast<int>(20 + 8 * units);
    uint8_t* packet = AllocRequestPacket(size);
    if (!packet)
        return nullptr;
    const uint16_t type = PKT_INFO_STOCK_LIST;
    const auto count = static_cast<int16_t>(units);
    const auto textLength = static_cast<int32_t>(std::min<size_t>(gbk.size(), 8 * units - 8));
    std::memcpy(packet, &type, 2);
    packet[2] = serial;
    std::memcpy(packet + 16, &count, 2);
    std::memcpy(packet + 20, &parameter, 4);
    std::memcpy(packet + 24, &textLength, 4);
    std::memcpy(packet + 28, gbk.data(), static_cast<size_t>(textLength));
    if (length)
        *length = static_cast<int16_t>(size);
    return packet;
}

// Builds the whole block in memory and writes it in one go at the end; a line that is too short or
// names an unknown stock is left out. If no listed stock is known, the file is still written with
// "SELF" alone and the name is returned.
CString WriteStockListBlock(const CString& blockName, const CommEvent& answer)
{
    if (!IsPlainFileName(blockName)) {
        WriteRunLog("information tree: a stock list answer dropped: the block name \"" + blockName +
                    "\" is not a file name");
        return CString();
    }
    CStringArray lines;
    const CString text = InfoAnswerText(&answer);
    if (text.IsEmpty() || SplitString(text, "\r\n", lines) == 0)
        return CString();
    const CString types = GetFolderPath(FOLDER_SETTING) + kStockTypeFile;
    std::string block = "SELF\r\n";
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        CStringArray parts;
        if (SplitString(lines[i], ",", parts) < 3)
            continue;
        CString exchange;
        ReadIniString("交易所代码", parts[1].GetString(), exchange, types.GetString());
        const auto market = static_cast<uint16_t>(std::strtoul(exchange.GetString(), nullptr, 16));
        CString code = parts[2];
        code.Trim();
        code = code.Left(6);
        StockCode key;
        key.Set(market, code.GetString());
        CStockInfo* stock = FindStockByCode(&key, FALSE);
        if (!stock)
            continue;
        CString label;
        ReadIniString("类型代号", parts[0].GetString(), label, types.GetString());
        // Type label "A" and the line's own label "B" make "A-B"; without a type label it is "B"
        // alone.
        if (parts.GetSize() > 3 && !parts[3].IsEmpty())
            label += label.IsEmpty() ? parts[3] : "-" + parts[3];
        CString line;
        line.Format("%hx.%s=%s", market, code.GetString(), stock->GetName().GetString());
        if (!label.IsEmpty())
            line += " [" + label + "]";
        block += Utf8ToGbk(line.GetString());
        block += "\r\n";
    }
    const CString path = GetFolderPath(FOLDER_MARKET_BLOCK) + blockName + ".blk";
    if (!ReplaceFileContent(path.GetString(), block.data(), block.size())) {
        WriteRunLog("information tree: the block file " + ShownPath(path) + " cannot be written");
        return CString();
    }
    return blockName;
}

// Searches depth first, an item's children before its next sibling. It compares pointers and does
// not read through `record`, so it can be asked about a record that may be gone. A null record
// would match an item without data, which is why HoldsRecord refuses null first.
HTREEITEM CNewsTreeCtrl::FindRecord(HTREEITEM first, const InfoTreeItem* record) const
{
    for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
        if (reinterpret_cast<const InfoTreeItem*>(GetItemData(item)) == record)
            return item;
        if (HTREEITEM found = FindRecord(GetChildItem(item), record))
            return found;
    }
    return nullptr;
}

bool CNewsTreeCtrl::HoldsRecord(const InfoTreeItem* record) const
{
    return record && m_hWnd && FindRecord(GetRootItem(), record);
}

void CNewsTreeCtrl::OpenItem(HTREEITEM item)
{
    if (!item || !GetActiveChildFrame())
        return;
    auto* record = reinterpret_cast<InfoTreeItem*>(GetItemData(item));
    if (!record || record->text.IsEmpty() || !dynamic_cast<CDlgToolBarInfoTree*>(GetParent()))
        return;
    if (record->kind == INFO_ITEM_OWN_FILE) {
        OpenOwnFile(item, *record);
        return;
    }
    if (record->kind != INFO_ITEM_STOCK_LIST)
        return;
    // OnStockListAnswer takes an answer only if its serial equals what NextRequestSerial(0)
    // returns at that time.
    const BYTE serial = NextRequestSerial(1);
    int16_t length = 0;
    uint8_t* packet = BuildStockListRequest(record->text, serial, &length, record->value2);
    if (!packet)
        return;
    SetRequestChannel(packet, length, kStockListChannel);
    // The key is registered once per record and reused on later clicks. It travels in bytes 4 to 7
    // of the packet, and the answer's m_dwOwner leads back to the record through FindOwnerByKey.
    if (!record->ownerKey)
        record->ownerKey = RegisterOwnerKey(record);
    std::memcpy(packet + 4, &record->ownerKey, 4);
    CPtrArray packets;
    CWordArray lengths;
    packets.Add(packet);
    lengths.Add(static_cast<WORD>(length));
    SendDataRequests(serial, &packets, &lengths, nullptr, kStockListFlags);
}

// A file of the user's own items (favourites, search results) opens in the
// information browser; an empty or missing one leaves the tree.
void CNewsTreeCtrl::OpenOwnFile(HTREEITEM item, const InfoTreeItem& record)
{
    const std::vector<InfoRecord> records = LoadInfoRecordFile(record.path);
    if (records.empty()) {
        MessageBox("没有数据,名称将被自动删除!", "提示", MB_ICONWARNING);
        DeleteItem(item);
        return;
    }
    InfoMineSource source;
    source.texts = {record.text, record.path, "", ""};
    // This points into the local vector, so the data is valid only until the method returns.
    source.favourites = records.data();
    source.count = static_cast<int>(records.size());
    OpenInfoItem(GetActiveChildFrame(), source, 45, 0);
}

LRESULT CNewsTreeCtrl::OnStockListAnswer(const CommEvent* event)
{
    if (!event || event->m_nEvent != COMM_EVENT_DATA || event->m_nState != COMM_DATA_COMPLETE || !event->m_pData ||
        event->m_nTotal < static_cast<int32_t>(sizeof(AnswerHeader)))
        return 0;
    AnswerHeader head;
    std::memcpy(&head, event->m_pData, sizeof head);
    if (head.m_wType != PKT_INFO_STOCK_LIST || head.m_bySerial != NextRequestSerial(0))
        return 0;
    // The key may belong to a record this tree does not hold, so the pointer is not read until
    // HoldsRecord has found it among the items.
    const auto* record = static_cast<const InfoTreeItem*>(FindOwnerByKey(head.m_dwOwner));
    CFrameWnd* frame = GetActiveChildFrame();
    if (!HoldsRecord(record) || !frame)
        return 0;
    // The tree files name no block: the item's label does.
    CString name = record->extra2;
    if (name.IsEmpty())
        if (HTREEITEM item = FindRecord(GetRootItem(), record))
            name = GetItemText(item);
    const CString written = WriteStockListBlock(name, *event);
    if (!written.IsEmpty()) {
        DragDataRecord selection;
        selection.Reset();
        selection.code = static_cast<int32_t>(kSelectBlock);
        selection.SetText(written);
        tidemark::window::SendPayload<drag::SelectBlock>(frame->m_hWnd, RWM_COMPILE_DRAG_DATA, &selection);
    }
    // The answer counts as taken even when no block was written.
    return 1;
}

void CNewsTreeCtrl::ToggleOrOpen(HTREEITEM item)
{
    if (!item)
        return;
    if (ItemHasChildren(item)) {
        // An item with children is expanded or collapsed here, not opened; a click on a label, in
        // contrast, goes straight to OpenItem for whatever item it hits.
        Expand(item, (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND);
        EnsureVisible(item);
        return;
    }
    OpenItem(item);
}

LRESULT CNewsTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        // The base handles the click first, so the tree's own reaction is done before the item
        // opens. The hit test then limits opening to the label; the expand button and the icon
        // open nothing.
        const LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
        UINT flags = 0;
        HTREEITEM item = HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &flags);
        if (item && (flags & TVHT_ONITEMLABEL))
            OpenItem(item);
        return result;
    }
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        ToggleOrOpen(GetSelectedItem());
        return 0;
    }
    // A registered message id is 0 if registration failed, the same value as WM_NULL; without the
    // second test a WM_NULL would then be taken for this message.
    if (message == RWM_PYM_COMM_DATA && message != 0) {
        // The message's own id in wParam marks a request to toggle or open an item, with lParam
        // its handle or 0 for the selected one; otherwise lParam is a transport event.
        if (wParam == RWM_PYM_COMM_DATA) {
            ToggleOrOpen(lParam ? reinterpret_cast<HTREEITEM>(lParam) : GetSelectedItem());
            return 0;
        }
        return OnStockListAnswer(reinterpret_cast<const CommEvent*>(lParam));
    }
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}
