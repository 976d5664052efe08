/*
 * Converts between compressed and plain packets with zlib. InflatePacket checks the header fields
 * before it allocates or inflates, and names the first check that fails. UnpackPacket wraps it for
 * the receiving side: it lets plain packets through, turns failures into null and redirects the
 * event to the inflated bytes. CompressPacket builds the same layout in the other direction.
 */
#include "comm/PacketUnpack.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "core/RunLog.h"
#include "platform/base/CString.h"

UnpackCheck InflatePacket(const uint8_t* packet, int length, std::vector<uint8_t>& out)
{
    out.clear();
    if (!packet || length < COMPRESSED_HEADER_SIZE)
        return UnpackCheck::TooShort;
    CompressedHeader head;
    std::memcpy(&head, packet, sizeof(head));
    if (head.m_wType != PKT_COMPRESSED)
        return UnpackCheck::NotCompressed;
    if (head.m_nPacked <= 0 || head.m_nUnpacked <= 0)
        return UnpackCheck::BadLength;
    if (head.m_nUnpacked > MAX_UNPACKED_PACKET)
        return UnpackCheck::TooLarge;
    // Subtracting from length, which is at least 12 here, cannot overflow; adding 12 to a packed
    // length near the int limit could.
    if (head.m_nPacked > length - COMPRESSED_HEADER_SIZE)
        return UnpackCheck::PackedCut;

    out.resize(static_cast<size_t>(head.m_nUnpacked));
    // Goes in as the room available and comes back as the number of bytes written.
    uLongf produced = static_cast<uLongf>(out.size());
    int rc = uncompress(out.data(), &produced, packet + COMPRESSED_HEADER_SIZE, static_cast<uLong>(head.m_nPacked));
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
        out.clear();
        return UnpackCheck::InflateFailed;
    }
    // Z_BUF_ERROR: the stream holds more than announced.
    if (rc != Z_OK || produced != out.size()) {
        // A stream that ends early also lands here: 100 bytes announced and 80 produced gives Z_OK
        // with a differing count.
        out.clear();
        return UnpackCheck::LengthMismatch;
    }
    return UnpackCheck::Ok;
}

uint8_t* UnpackPacket(uint8_t* packet, int length, CommEvent* event, std::vector<uint8_t>& holder, bool log)
{
    holder.clear();
    // A null or too short packet has type 0, so it comes back as it was and the caller must check
    // it.
    if (GetPacketType(packet, length) != PKT_COMPRESSED)
        return packet;
    UnpackCheck check;
    try {
        // The announced size may be as large as 64 MB, so the allocation can fail; that is treated
        // like a broken packet and does not escape as an exception.
        check = InflatePacket(packet, length, holder);
    } catch (const std::bad_alloc&) {
        if (log)
            WriteErrorLog(MODULE_TOOLS, "PacketUnpack", __LINE__, "数据解开！");
        holder.clear();
        return nullptr;
    }
    if (check != UnpackCheck::Ok) {
        if (log) {
            CString text;
            text.Format("丢弃压缩包: %s, 长度 %d", UnpackCheckText(check), length);
            WriteErrorLog(MODULE_TOOLS, "PacketUnpack", __LINE__, text);
        }
        return nullptr;
    }
    // The event now points into holder, so holder must stay alive and unchanged while the event is
    // used. On the failure paths above the event is left untouched.
    if (event) {
        event->m_pData = holder.data();
        event->m_nTotal = static_cast<int32_t>(holder.size());
        event->m_nReceived = event->m_nTotal;
    }
    return holder.data();
}

std::vector<uint8_t> CompressPacket(const uint8_t* packet, int length)
{
    if (!packet || length <= 0)
        return {};
    // The worst-case size for this input, so compress has enough room; the unused tail is cut off
    // once the real size is known.
    uLongf bound = compressBound(static_cast<uLong>(length));
    std::vector<uint8_t> out(COMPRESSED_HEADER_SIZE + bound);
    uLongf packed = bound;
    if (compress(out.data() + COMPRESSED_HEADER_SIZE, &packed, packet, static_cast<uLong>(length)) != Z_OK)
        return {};
    CompressedHeader head{PKT_COMPRESSED, 0, static_cast<int32_t>(packed), length};
    std::memcpy(out.data(), &head, sizeof(head));
    out.resize(COMPRESSED_HEADER_SIZE + packed);
    return out;
}

const char* UnpackCheckText(UnpackCheck check)
{
    switch (check) {
    case UnpackCheck::Ok: return "ok";
    case UnpackCheck::TooShort: return "header truncated";
    case UnpackCheck::NotCompressed: return "not compressed";
    case UnpackCheck::BadLength: return "length not positive";
    case UnpackCheck::TooLarge: return "announced length too large";
    case UnpackCheck::PackedCut: return "stream past the end";
    case UnpackCheck::InflateFailed: return "inflate failed";
    case UnpackCheck::LengthMismatch: return "inflated length differs";
    }
    return "?";
}
