/*
 * Sorts a complete data event by packet type and passes it to the virtual slots of the derived
 * class. Envelopes are opened first and their contents go through HandlePacket again, one level
 * deeper, so an inner packet meets the same checks as an outer one. Connection packets end at
 * their own slot, notices also reach the views, and the rest go through the frame's handling,
 * local storage and the views in that order. Malformed or unknown packets are counted as dropped.
 */
#include "comm/ReceivedPacketHandler.h"

#include <cstring>
#include <vector>

#include "comm/BatchPacket.h"
#include "comm/PacketUnpack.h"
#include "core/RunLog.h"
#include "platform/base/CString.h"

namespace {

// Envelopes may nest (a compressed batch of compressed answers); deeper
// nesting than this is not something a server sends.
constexpr int kMaxEnvelopeDepth = 4;

// The server's answer to the 4-byte mark the transfer window sends after
// every connection: it arms that window's watchdog and reaches the page
// frames with every other event, but carries no data for them.
constexpr uint16_t kTransferMark = 0x1905;

bool IsLoginAnswer(uint16_t type) { return type == 0x0102 || (type >= 0x0107 && type <= 0x010A); }

// Also accepts 0x010B, which IsLoginAnswer leaves out: a packet of that type takes the ordinary
// path.
bool IsConnectKindWord(uint16_t kind) { return kind == 0x0102 || (kind >= 0x0107 && kind <= 0x010B); }

} // namespace

bool CReceivedPacketHandler::IsKnownPacketType(uint16_t type)
{
    int family = type >> 8;
    if (family >= 0x01 && family <= 0x0D)
        return true;
    return type == PKT_L2_BATCH || type == PKT_COMPRESSED || type == PKT_BATCH;
}

bool CReceivedPacketHandler::IsNeverStored(uint16_t type)
{
    return type == 0x010F || type == 0x0403 || (type >= 0x0A01 && type <= 0x0A04) || type == 0x0A09 ||
           type == PKT_TEXT_TABLE;
}

void CReceivedPacketHandler::HandleDataEvent(CommEvent* event)
{
    if (!event || event->m_nState != COMM_DATA_COMPLETE)
        return;
    HandlePacket(event, 0);
}

void CReceivedPacketHandler::Drop(const char* reason, const uint8_t* packet, int length)
{
    // Counts before looking at the log switch, so the total stays right with logging off.
    ++m_nDropped;
    if (!m_bLogDrops)
        return;
    CString text;
    text.Format("丢弃数据包: %s, 类型 0x%04X, 长度 %d", reason, static_cast<unsigned>(GetPacketType(packet, length)),
                length);
    WriteErrorLog(MODULE_TOOLS, "ReceivedPacketHandler", __LINE__, text);
}

void CReceivedPacketHandler::HandlePacket(CommEvent* event, int depth)
{
    uint8_t* packet = event->m_pData;
    int length = event->m_nTotal;
    if (!packet || length < 2) {
        Drop("empty packet", packet, length);
        return;
    }
    uint16_t type = GetPacketType(packet, length);
    // Must come before the family check, which would count 0x1905 as an unknown type. With any
    // length other than 4 it is dropped there.
    if (type == kTransferMark && length == 4)
        return;
    if (type < 0x0100 || type > 0x8FFF || !IsKnownPacketType(type)) {
        Drop("unknown type", packet, length);
        return;
    }
    // The outermost packet has depth 0, so a packet inside four envelopes is handled and one
    // inside five is dropped. This bounds the recursion.
    if (depth > kMaxEnvelopeDepth) {
        Drop("envelopes nested too deep", packet, length);
        return;
    }

    if (type == PKT_COMPRESSED) {
        std::vector<uint8_t> holder;
        // Works on a copy, so the caller's event keeps its own pointer and lengths. The inflated
        // bytes live in holder only until this branch returns; a slot that needs them later must
        // copy them.
        CommEvent inner = *event;
        if (!UnpackPacket(packet, length, &inner, holder, m_bLogDrops)) {
            // Counted directly because UnpackPacket has already logged the reason; Drop would log
            // it twice.
            ++m_nDropped;
            return;
        }
        HandlePacket(&inner, depth + 1);
        return;
    }
    if (type == PKT_BATCH) {
        int handed = SplitBatchPacket(
            packet, length,
            [&](uint8_t* member, int size) {
                CommEvent one = *event;
                one.m_nEvent = COMM_EVENT_DATA;
                one.m_nState = COMM_DATA_COMPLETE;
                one.m_pData = member;
                one.m_nTotal = size;
                one.m_nReceived = size;
                HandlePacket(&one, depth + 1);
            },
            m_bLogDrops);
        // A refused batch counts as one drop; members that fail are counted by their own
        // HandlePacket call.
        if (handed < 0)
            ++m_nDropped;
        return;
    }
    // Every slot below reads the answer header at least.
    if (length < ANSWER_HEADER_SIZE) {
        Drop("header truncated", packet, length);
        return;
    }
    if (type == PKT_L2_BATCH) {
        OnL2Batch(event);
        return;
    }
    // The kind word sits at +16, so 18 bytes are needed. A shorter packet, or one naming another
    // kind, goes on as an ordinary packet.
    if (type == PKT_KEEPALIVE_KIND && length >= ANSWER_HEADER_SIZE + 2) {
        uint16_t kind;
        std::memcpy(&kind, packet + ANSWER_HEADER_SIZE, sizeof(kind));
        if (IsConnectKindWord(kind)) {
            OnKeepAliveKind(kind);
            return;
        }
    }
    if (IsLoginAnswer(type)) {
        OnServerInfo(event);
        return;
    }
    if (type == PKT_SERVER_NOTICE || type == PKT_SERVER_MESSAGE) {
        OnServerNotice(packet, event);
        DistributePacket(event);
        return;
    }
    OnServerPacket(event, length, event->m_hConnection);
    // Uses the pointer and length taken on entry. Answers from the local server are left out,
    // since storing them would write back what it just supplied.
    if (!IsLocalConnection(event->m_hConnection) && !IsNeverStored(type))
        SaveAnswerLocally(packet, length);
    DistributePacket(event);
}
