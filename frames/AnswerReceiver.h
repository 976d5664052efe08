#pragma once
// The answer side of a page frame: every complete data event that reaches
// the frame is unpacked, split, handled by type, stored in the local files
// when it came from the network, and distributed to the page's views and to
// the program's data windows. Level-2 batch answers are written item by item
// into the formula library's shared block. Every walk over a packet stays
// inside the bytes received.

#include <cstdint>
#include <map>
#include <string>

#include "comm/ReceivedPacketHandler.h"

#include "platform/base/CString.h"

class CRequestSender;
class SharedResultFile;

// Level-2 batch answer: item count at 20, items from 24; an item is
// {int n, StockCode, n records of 40 bytes, one more record}.
constexpr int L2_ITEM_COUNT_OFFSET = 20;
constexpr int L2_FIRST_ITEM_OFFSET = 24;
constexpr int L2_ITEM_HEAD = 12;
constexpr int L2_RECORD_SIZE = 40;
constexpr int L2_MAX_ITEM_RECORDS = 151;

// Owner key of the frame's block-file request.
constexpr uint32_t OWNER_BLOCK_FILE_REQUEST = 27190;

class CAnswerReceiver : public CReceivedPacketHandler {
public:
    explicit CAnswerReceiver(CRequestSender* sender);

    // The code-to-slot map of the level-2 block (filled by the formula
    // library host).
    void SetLevel2Slots(std::map<std::string, int32_t> slots) { m_l2Slots = std::move(slots); }
    // The block written to (the library's program-wide one by default).
    void SetLevel2Memory(SharedResultFile* memory) { m_pL2 = memory; }
    // Code of the level-2 item handled last, and items written so far.
    const std::string& GetLastLevel2Code() const { return m_lastL2Code; }
    int GetLevel2Written() const { return m_nL2Written; }

protected:
    void OnL2Batch(CommEvent* event) override;
    // The per-type handling of the frame's own answers.
    void OnServerPacket(CommEvent* event, int length, uint32_t handle) override;
    bool IsLocalConnection(uint32_t handle) override;
    int SaveAnswerLocally(uint8_t* answer, int length) override;
    void DistributePacket(CommEvent* event) override;

    // Hands the answer to the page's views; flag is the wParam the views
    // get (1 when it came on another connection than the quote channel's).
    virtual void SendToViews(CommEvent* event, WPARAM flag) {}
    virtual WPARAM ViewFlag(const CommEvent* event) { return 0; }
    // Opens the level-2 block when it is not; false when it cannot be.
    virtual bool OpenLevel2Memory();
    // A block file of the frame's block request was saved (the frame
    // announces it to the pages).
    virtual void OnBlockFileSaved(const CString& blockName) {}

private:
    // false when the batch is malformed or the block cannot be opened:
    // the answer then goes no further.
    bool WriteLevel2Items(uint8_t* packet, int length);
    void LogDrop(const char* reason, int length);

    CRequestSender* m_pSender;
    SharedResultFile* m_pL2;
    std::map<std::string, int32_t> m_l2Slots;
    std::string m_lastL2Code;
    int m_nL2Written = 0;
};
