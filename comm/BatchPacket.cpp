/*
 * Packs members into one buffer laid out as header, table of 16-bit sizes, then the member bytes
 * back to back, and walks the same layout on receipt. Splitting runs the check first and relies on
 * its result for every later offset. The functions keep no state between calls.
 */
#include "comm/BatchPacket.h"

#include <cstring>

#include "comm/Packet.h"
#include "core/RunLog.h"
#include "platform/base/CString.h"

namespace {

// Copied byte by byte because p may be unaligned within the packet.
int16_t ReadS16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void WriteS16(uint8_t* p, int v)
{
    auto s = static_cast<int16_t>(v);
    std::memcpy(p, &s, sizeof(s));
}

} // namespace

// The first pass validates and adds up the sizes, so the buffer is allocated once and a refusal
// leaves out empty. The second pass must skip the same slots as the first, or the offsets would
// leave the buffer. Without timing, members of 10 and 0 bytes need the header, 4 table bytes and
// 10 data bytes.
bool BuildBatchPacket(std::span<const BatchMember> members, bool forceFlag, bool timing, DWORD tick,
                      std::vector<uint8_t>& out)
{
    out.clear();
    const size_t n = members.size();
    const int prefix = timing ? static_cast<int>(sizeof(BatchTimingPrefix)) : 0;
    // The count is read back as a signed word, so a larger one would turn negative.
    if (n > 0x7FFF)
        return false;
    size_t total = BATCH_HEADER_SIZE + 2 * n;
    for (const BatchMember& m : members) {
        if (!m.data || m.size <= 0)
            continue;
        // The size table holds signed 16-bit words.
        if (m.size + prefix > 0x7FFF)
            return false;
        total += static_cast<size_t>(m.size + prefix);
    }

    out.assign(total, 0);
    BatchRequestHeader head{};
    head.m_wType = PKT_BATCH;
    head.m_wCount = static_cast<uint16_t>(n);
    uint8_t flags = forceFlag ? 1 : 0;
    size_t at = BATCH_HEADER_SIZE + 2 * n;
    for (size_t i = 0; i < n; ++i) {
        const BatchMember& m = members[i];
        if (!m.data || m.size <= 0)
            continue;  // an empty slot keeps size 0 and adds no bytes
        WriteS16(out.data() + BATCH_HEADER_SIZE + 2 * i, m.size + prefix);
        if (timing) {
            BatchTimingPrefix tp{PKT_BATCH_TIMING, 0, static_cast<uint32_t>(m.size), tick, 0};
            std::memcpy(out.data() + at, &tp, sizeof(tp));
            at += sizeof(tp);
        }
        std::memcpy(out.data() + at, m.data, static_cast<size_t>(m.size));
        // A member of three bytes or fewer has no byte 3. The flag bits come from the source, and
        // at already stands behind the timing prefix, so at + 3 is the member's own byte.
        if (m.size > 3) {
            flags |= m.data[3] & 3;
            out[at + 3] &= 3;
        }
        at += static_cast<size_t>(m.size);
    }
    head.m_byFlags = timing ? 0 : flags;
    // The header goes in last because its flags are complete only after the loop.
    std::memcpy(out.data(), &head, sizeof(head));
    return true;
}

BatchCheck CheckBatchPacket(const uint8_t* packet, int length)
{
    if (!packet || length < BATCH_HEADER_SIZE)
        return BatchCheck::TooShort;
    if (GetPacketType(packet, length) != PKT_BATCH)
        return BatchCheck::NotBatch;
    int n = ReadS16(packet + 16);
    if (n < 0)
        return BatchCheck::BadCount;
    long long at = BATCH_HEADER_SIZE + 2LL * n;
    // The table must lie inside the packet before its entries are read below.
    if (at > length)
        return BatchCheck::SizeTableCut;
    for (int i = 0; i < n; ++i) {
        int size = ReadS16(packet + BATCH_HEADER_SIZE + 2 * i);
        if (size < 0)
            return BatchCheck::BadMemberSize;
        at += size;
    }
    // Bytes left over behind the last member are accepted.
    if (at > length)
        return BatchCheck::MembersCut;
    return BatchCheck::Ok;
}

int SplitBatchPacket(uint8_t* packet, int length, const std::function<void(uint8_t*, int)>& visit, bool log)
{
    BatchCheck check = CheckBatchPacket(packet, length);
    if (check != BatchCheck::Ok) {
        if (log) {
            CString text;
            text.Format("丢弃组合包: %s, 长度 %d", BatchCheckText(check), length);
            WriteErrorLog(MODULE_TOOLS, "BatchPacket", __LINE__, text);
        }
        return -1;
    }
    int n = ReadS16(packet + 16);
    // The sizes are taken before any member is handled, so a handler that
    // writes into its member cannot change the walk.
    std::vector<int> sizes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        sizes[static_cast<size_t>(i)] = ReadS16(packet + BATCH_HEADER_SIZE + 2 * i);
    int at = BATCH_HEADER_SIZE + 2 * n;
    int handed = 0;
    for (int size : sizes) {
        if (size > 0) {
            if (visit)
                visit(packet + at, size);
            // Members count as handed out even when visit is empty.
            ++handed;
        }
        at += size;
    }
    return handed;
}

const char* BatchCheckText(BatchCheck check)
{
    switch (check) {
    case BatchCheck::Ok: return "ok";
    case BatchCheck::TooShort: return "header truncated";
    case BatchCheck::NotBatch: return "not a batch";
    case BatchCheck::BadCount: return "negative member count";
    case BatchCheck::SizeTableCut: return "size table past the end";
    case BatchCheck::BadMemberSize: return "negative member size";
    case BatchCheck::MembersCut: return "members past the end";
    }
    return "?";
}
