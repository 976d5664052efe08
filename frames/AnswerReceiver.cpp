/*
 * Takes in received answers for a page frame and passes them on. A level-2 batch is checked and
 * written item by item to the shared block, then stored locally if it came over the network, then
 * given to the views and data windows; a failure in the first step stops the rest. Block-file
 * answers take a separate path, recognised by packet type and owner key. The sender serves to tell
 * the local connection and to store answers, and may be null.
 */
#include "frames/AnswerReceiver.h"

#include <cstring>

#include "core/RunLog.h"
#include "formula/engine/SharedResultFile.h"
#include "frames/BlockFileAnswer.h"
#include "frames/DataWindowList.h"
#include "frames/RequestSender.h"
#include "platform/base/CString.h"
#include "draw/base/PacketFields.h"

namespace {

} // namespace

CAnswerReceiver::CAnswerReceiver(CRequestSender* sender) : m_pSender(sender), m_pL2(&GetSharedResultFile()) {}

void CAnswerReceiver::LogDrop(const char* reason, int length)
{
    CString text;
    text.Format("丢弃二级数据包: %s, 长度 %d", reason, length);
    WriteErrorLog(MODULE_PROGRAM, "AnswerReceiver", __LINE__, text);
}

bool CAnswerReceiver::OpenLevel2Memory() { return m_pL2 && (m_pL2->IsCreated() || m_pL2->Open() == 1); }

bool CAnswerReceiver::WriteLevel2Items(uint8_t* packet, int length)
{
    if (length < L2_FIRST_ITEM_OFFSET) {
        LogDrop("header truncated", length);
        return false;
    }
    const int32_t items = ReadI32(packet + L2_ITEM_COUNT_OFFSET);
    int offset = L2_FIRST_ITEM_OFFSET;
    for (int32_t i = 0; i < items; ++i) {
        // The smallest item is 12 bytes of head and the one extra record, 52 in total, checked
        // before the count is read.
        if (length - offset < L2_ITEM_HEAD + L2_RECORD_SIZE) {
            LogDrop("item truncated", length);
            return false;
        }
        uint8_t* item = packet + offset;
        int32_t count = ReadI32(item);
        if (count < 0) {
            // Nothing tells how far a negative item reaches.
            LogDrop("negative record count", length);
            return false;
        }
        if (count > L2_MAX_ITEM_RECORDS) {
            count = L2_MAX_ITEM_RECORDS;
            // The limited count goes back into the packet, so later readers of it see the number
            // used here.
            std::memcpy(item, &count, sizeof count);
        }
        // The extra record is counted even for an item without records; two records take 12 + 40 x
        // 3 = 132 bytes.
        const int size = L2_ITEM_HEAD + L2_RECORD_SIZE * (count + 1);
        if (size > length - offset) {
            LogDrop("records run past the packet", length);
            return false;
        }
        offset += size;
        if (count < 1)
            continue;
        if (!OpenLevel2Memory())
            return false;
        // Skips the 4-byte count and the first 2 bytes of the stock code; the code text is at most
        // 6 characters and may have no NUL, hence strnlen.
        const char* code8 = reinterpret_cast<const char*>(item + 6);
        m_lastL2Code.assign(code8, strnlen(code8, 6));
        auto slot = m_l2Slots.find(m_lastL2Code);
        // An unmapped code is passed over without failing the batch.
        if (slot == m_l2Slots.end() || slot->second < 0 || slot->second > kSharedResultLastSlot)
            continue;
        if (m_pL2->WriteSlot(slot->second, code8, item + L2_ITEM_HEAD, count))
            ++m_nL2Written;
    }
    return true;
}

void CAnswerReceiver::OnL2Batch(CommEvent* event)
{
    uint8_t* packet = event->m_pData;
    const int length = event->m_nTotal;
    if (!WriteLevel2Items(packet, length))
        return;
    if (!IsLocalConnection(event->m_hConnection) && !IsNeverStored(PKT_L2_BATCH))
        SaveAnswerLocally(packet, length);
    DistributePacket(event);
}

void CAnswerReceiver::OnServerPacket(CommEvent* event, int length, uint32_t)
{
    const uint8_t* answer = event->m_pData;
    if (!answer || length < ANSWER_HEADER_SIZE)
        return;
    AnswerHeader header;
    std::memcpy(&header, answer, sizeof header);
    if (header.m_wType == PKT_0408 && header.m_dwOwner == OWNER_BLOCK_FILE_REQUEST) {
        CString name;
        if (SaveBlockFileAnswer(answer, length, &name))
            OnBlockFileSaved(name);
    }
}

bool CAnswerReceiver::IsLocalConnection(uint32_t handle)
{
    // Handle 0 never counts as local, even if the sender's local connection is also 0.
    return m_pSender && handle != 0 && handle == m_pSender->GetLocalConnection();
}

int CAnswerReceiver::SaveAnswerLocally(uint8_t* answer, int length)
{
    return m_pSender ? m_pSender->StoreAnswerLocally(answer, length, length) : 0;
}

void CAnswerReceiver::DistributePacket(CommEvent* event)
{
    SendToViews(event, ViewFlag(event));
    BroadcastCommData(0, reinterpret_cast<LPARAM>(event));
}
