/*
 * Packs request packets into one batch per channel class, adds push registrations and hands each
 * batch to the installed sender; without a sender, Emit drops the batch. SendDataRequests copies
 * the caller's packets into a RequestSet, which either goes out at once through SendGroups or is
 * parked in g_pending until OnDeferralTimer sends it. Both ways end in PackMembers, BuildBatch and
 * Emit, and PackBatchRequest joins them at PackMembers without a set. At most one set is pending,
 * and its key serves both as owner key and as timer id.
 */
#include "draw/base/RequestGrouping.h"

#include <cstring>
#include <map>
#include <memory>

#include "comm/ChannelTables.h"
#include "core/StockInfo.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/QKBase.h"
#include "platform/base/Time.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"

namespace {

// One batch in the making: the packets of a class, copied out of the caller's buffers, with what
// PackMembers needs to finish it.
struct RequestGroup {
    int serial = 0;
    std::vector<std::vector<uint8_t>> packets;
    bool registerPush = true;
    UINT flags = 0;
    int cls = 1;
};

struct RequestSet {
    std::map<int, RequestGroup> groups;  // by class, sent in ascending class
    UINT flags = 0;
    // The request bits of all grouped packets ORed together; SendGroups passes the same value for
    // every batch of the set.
    int flagBits = 0;
    std::vector<StockCode> stocks;  // the caller's stocks, copied: the set may outlive them
    uint32_t key = 0;                // timer id of the pending set
};

// A function-local static is built on first use, so a sender can be installed even while other
// globals are still being constructed.
RequestPacketSender& Sender()
{
    static RequestPacketSender sender;
    return sender;
}

// The hidden window the deferral timer runs on, made once for the process.
CWnd* HiddenWindow()
{
    // The lambda runs once; a failed creation is remembered as well, so later callers get nullptr
    // without another try.
    static CWnd* window = [] {
        auto* wnd = new CWnd;
        if (!wnd->CreateEx(0x40000, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 0, 0, nullptr, 0)) {
            delete wnd;
            return static_cast<CWnd*>(nullptr);
        }
        return wnd;
    }();
    return window;
}

std::unique_ptr<RequestSet> g_pending;

void Emit(const std::vector<uint8_t>& batch, UINT flags, int cls)
{
    if (Sender())
        Sender()(batch.data(), static_cast<int>(batch.size()), flags, cls);
}

void PutU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Masking off the low nibble and then requiring it to be 1 leaves exactly two markets, 0x4401 and
// 0x4501; 0x4402, for instance, fails.
bool IsFuturesPushMarket(uint16_t type)
{
    uint16_t key = type & 0xFFF0;
    return (key == 0x4400 || key == 0x4500) && (type & 0xF) == 1;
}

void AppendUnique(std::vector<StockCode>& codes, const StockCode& code)
{
    for (const StockCode& taken : codes)
        if (IsSameStock(&taken, &code))
            return;
    codes.push_back(code);
}

std::vector<StockCode> CodesOf(const CPtrArray* stocks)
{
    std::vector<StockCode> codes;
    if (!stocks)
        return codes;
    for (INT_PTR i = 0; i < stocks->GetSize(); ++i)
        if (auto* stock = static_cast<const CStockInfo*>(stocks->GetAt(i)))
            codes.push_back(stock->m_code);
    return codes;
}

// Builds the batch of the members in order (with the timing prefix while the
// timing switch is on).
std::vector<uint8_t> BuildBatch(const std::vector<std::vector<uint8_t>>& members, int batchFlagValue)
{
    bool timing = *GetTraceSwitch() != 0;
    size_t n = members.size();
    // Layout: header, one 16-bit size per member, then the members back to back. Members of 10 and
    // 28 bytes without timing take the header plus 4 bytes of sizes plus 38 bytes of data.
    size_t total = BATCH_HEADER_SIZE + 2 * n;
    for (const auto& m : members)
        total += m.size() + (timing ? sizeof(BatchTimingPrefix) : 0);
    std::vector<uint8_t> batch(total, 0);
    PutU16(batch.data(), PKT_BATCH);
    if (!timing)
        batch[3] = static_cast<uint8_t>(batchFlagValue & 0xFF);
    PutU16(batch.data() + 16, static_cast<uint16_t>(n));
    uint8_t* sizes = batch.data() + BATCH_HEADER_SIZE;
    uint8_t* p = sizes + 2 * n;
    DWORD tick = timing ? ::GetTickCount() : 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& m = members[i];
        // The size entry counts the timing prefix too, while the prefix itself records the bare
        // member length.
        auto length = static_cast<uint16_t>(m.size() + (timing ? sizeof(BatchTimingPrefix) : 0));
        PutU16(sizes + 2 * i, length);
        if (timing) {
            BatchTimingPrefix prefix{PKT_BATCH_TIMING, 0, static_cast<uint32_t>(m.size()), tick, 0};
            std::memcpy(p, &prefix, sizeof(prefix));
            p += sizeof(prefix);
        }
        if (!m.empty())
            std::memcpy(p, m.data(), m.size());
        p += m.size();
    }
    return batch;
}

// Adds the registrations (five 0x0A01, one 0x0A0A) and packs; the members
// are consumed.
int PackMembers(int serial, std::vector<std::vector<uint8_t>>& members, const std::vector<StockCode>& stocks, bool reg,
                UINT flags, int cls, int batchFlagValue, BatchBuffer* out)
{
    // Registrations go behind the request packets. With reg set there are thus always members,
    // even with no stocks, and the empty check below cannot end the call.
    if (reg) {
        std::vector<uint8_t> push = BuildPushRegistration(PKT_PUSH_REGISTER, serial, cls, stocks);
        for (int i = 0; i < 5; ++i)
            members.push_back(push);
        members.push_back(BuildPushRegistration(PKT_PUSH_REGISTER_FUTURES, serial, cls, stocks));
    }
    if (members.empty())
        return 0;
    std::vector<uint8_t> batch = BuildBatch(members, batchFlagValue);
    members.clear();
    if (out)
        out->bytes = std::move(batch);
    else
        Emit(batch, flags, cls);
    return 1;
}

void SendGroups(RequestSet& set, const std::vector<StockCode>& stocks, UINT flags)
{
    // REQUEST_FLAG_ONE overrides the bits gathered from the packets.
    int batchFlagValue = (flags & REQUEST_FLAG_ONE) ? 1 : set.flagBits;
    for (auto& [cls, group] : set.groups) {
        bool reg = (flags & REQUEST_NO_REGISTER) ? false : group.registerPush;
        PackMembers(group.serial, group.packets, stocks, reg, group.flags, group.cls, batchFlagValue, nullptr);
    }
    set.groups.clear();
}

void CALLBACK OnDeferralTimer(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(hwnd, id);
    // A timer message already queued when its timer was killed can still arrive; the key
    // comparison keeps it from sending a newer set early.
    if (!g_pending || g_pending->key != static_cast<uint32_t>(id))
        return;
    // The set leaves g_pending before anything is sent, so a sender that queues another set does
    // not meet or replace the one being sent.
    std::unique_ptr<RequestSet> set = std::move(g_pending);
    ReleaseOwnerKey(set->key);
    SendGroups(*set, set->stocks, set->flags);
}

void DropPending()
{
    if (!g_pending)
        return;
    // The timer is stopped while the key is still registered, because the key is the timer's id.
    if (CWnd* window = HiddenWindow())
        ::KillTimer(window->GetSafeHwnd(), g_pending->key);
    ReleaseOwnerKey(g_pending->key);
    g_pending.reset();
}

}  // namespace

void SetRequestPacketSender(RequestPacketSender sender) { Sender() = std::move(sender); }

uint8_t* AllocRequestPacket(int length)
{
    if (length <= 0)
        return nullptr;
    return new uint8_t[static_cast<size_t>(length)]();
}

void FreeRequestPacket(void* packet) { delete[] static_cast<uint8_t*>(packet); }

bool AddRequestPacket(const std::vector<uint8_t>& request, CPtrArray* packets, CWordArray* lengths)
{
    // The new packet belongs to the list once added; SendDataRequests or PackBatchRequest frees it
    // after copying its bytes.
    uint8_t* packet = AllocRequestPacket(static_cast<int>(request.size()));
    if (!packet)
        return false;
    std::memcpy(packet, request.data(), request.size());
    packets->Add(packet);
    lengths->Add(static_cast<WORD>(request.size()));
    return true;
}

void WriteRequestHeader(uint8_t* packet, uint16_t type, uint8_t serial, uint32_t owner, const StockCode& stock,
                        int16_t count)
{
    std::memcpy(packet, &type, 2);
    packet[2] = serial;
    std::memcpy(packet + 4, &owner, 4);
    std::memcpy(packet + 8, &stock, 8);
    std::memcpy(packet + 16, &count, 2);
}

bool HasPendingRequestSet() { return g_pending != nullptr; }

std::vector<uint8_t> BuildPushRegistration(uint16_t type, int serial, int cls, const std::vector<StockCode>& stocks)
{
    std::vector<StockCode> codes;
    for (const StockCode& code : stocks) {
        // Class 0 accepts stocks of every channel. The 0x0A01 form otherwise needs an exact
        // channel match; the other form first demands a futures push market and then also lets
        // through channels whose flag is set.
        if (type == PKT_PUSH_REGISTER) {
            if (cls != 0 && GetMarketChannel(&code) != cls)
                continue;
        } else {
            if (!IsFuturesPushMarket(code.m_wMarket))
                continue;
            int channel = GetMarketChannel(&code);
            if (cls != 0 && channel != cls && !IsChannelFlagSet(channel))
                continue;
        }
        AppendUnique(codes, code);
    }
    // The codes start at offset 20 and 8 zero bytes follow them: two stocks give 44 bytes, with
    // codes in 20 to 35 and zeros in 36 to 43.
    std::vector<uint8_t> packet(28 + 8 * codes.size(), 0);
    PutU16(packet.data(), type);
    packet[2] = static_cast<uint8_t>(serial);
    // The class sits above the two request flag bits, which stay 0 here: class 5 is stored as 20.
    packet[3] = static_cast<uint8_t>(cls << 2);
    PutU16(packet.data() + 16, static_cast<uint16_t>(codes.size()));
    if (!codes.empty())
        std::memcpy(packet.data() + 20, codes.data(), 8 * codes.size());
    return packet;
}

int PackBatchRequest(int serial, CPtrArray* packets, CWordArray* lengths, CPtrArray* stocks, BOOL reg, UINT flags,
                     int cls, int batchFlagValue, BatchBuffer* out)
{
    std::vector<std::vector<uint8_t>> members;
    if (packets && lengths) {
        for (INT_PTR i = 0; i < packets->GetSize(); ++i) {
            auto* p = static_cast<uint8_t*>(packets->GetAt(i));
            // Lengths are read as signed 16-bit numbers, so an entry above 32767 counts as
            // negative and becomes an empty member. Empty members keep their place in the batch
            // with size 0, so the order of the others still matches the caller's list.
            int length = i < lengths->GetSize() ? static_cast<int16_t>(lengths->GetAt(i)) : 0;
            if (p && length > 0)
                members.emplace_back(p, p + length);
            else
                members.emplace_back();
            FreeRequestPacket(p);
        }
        packets->RemoveAll();
        lengths->RemoveAll();
    }
    return PackMembers(serial, members, CodesOf(stocks), reg != FALSE, flags, cls, batchFlagValue, out);
}

int SendDataRequests(int serial, CPtrArray* packets, CWordArray* lengths, CPtrArray* stocks, UINT flags)
{
    HiddenWindow();
    auto set = std::make_unique<RequestSet>();
    set->flags = flags;
    set->stocks = CodesOf(stocks);
    // With lists of unequal length only the entries present in both are looked at.
    INT_PTR count = packets && lengths ? std::min(packets->GetSize(), lengths->GetSize()) : 0;
    for (INT_PTR i = 0; i < count; ++i) {
        auto* p = static_cast<uint8_t*>(packets->GetAt(i));
        int length = static_cast<int16_t>(lengths->GetAt(i));
        if (!p || length <= 0)
            continue;
        int channel = GetRequestChannel(p, length);
        // A packet without a channel is dropped, and its entry cleared so that nobody frees it
        // again.
        if (channel == -1) {
            FreeRequestPacket(p);
            packets->SetAt(i, nullptr);
            lengths->SetAt(i, 0);
            continue;
        }
        // Channels 2 to 6 keep a class of their own; all others share class 1.
        int cls = (channel >= 2 && channel <= 6) ? channel : 1;
        if (length > 3) {
            // The two request flag bits as a signed two-bit number over the byte.
            int bits = p[3] & 3;
            // Sign extension over the byte: 1 stays 1, 2 becomes -2 (0xFE) and 3 becomes -1
            // (0xFF). The upper six bits the packet had are overwritten.
            if (bits & 2)
                bits -= 4;
            p[3] = static_cast<uint8_t>(bits);
            set->flagBits |= bits;
        }
        RequestGroup& group = set->groups[cls];
        group.packets.emplace_back(p, p + length);
        group.registerPush = (flags & REQUEST_NO_PUSH) == 0;
        group.flags = flags;
        group.cls = cls;
        group.serial = serial;
        FreeRequestPacket(p);
        packets->SetAt(i, nullptr);
        lengths->SetAt(i, 0);
    }
    int batchFlagValue = (flags & REQUEST_FLAG_ONE) ? 1 : set->flagBits;
    if (!(flags & REQUEST_NO_REGISTER)) {
        // With nothing to request but stocks to follow, registrations alone go out at once, one
        // batch per listed class. The pending set is not touched.
        if (set->groups.empty() && stocks && stocks->GetSize() > 0) {
            for (int cls : {1, 2, 4, 5, 6})
                PackBatchRequest(serial, packets, lengths, stocks, TRUE, flags, cls, batchFlagValue, nullptr);
            return 1;
        }
        // The clearing batch: six registrations without a single stock, under serial 0 on class 1.
        // It leaves before the batches of this set, even when those are deferred.
        PackBatchRequest(0, nullptr, nullptr, nullptr, TRUE, 0, 1, 0, nullptr);
    }
    // Sending now bypasses g_pending, so a set already waiting there still goes out at its own
    // time.
    if (flags & REQUEST_NOW) {
        SendGroups(*set, CodesOf(stocks), flags);
        return 1;
    }
    CWnd* window = HiddenWindow();
    if (!window || set->groups.empty())
        return 1;
    if (g_pending) {
        // The caller's packets are already copied and freed at this point; if the pending set has
        // the serial, the new set is simply discarded.
        if (flags & REQUEST_KEEP_PENDING) {
            for (const auto& [cls, group] : g_pending->groups)
                if (group.serial == serial)
                    return 1;
        }
        DropPending();
    }
    // The key is registered for the set's address, which stays the same when the unique_ptr is
    // moved into g_pending below.
    set->key = RegisterOwnerKey(set.get());
    ::SetTimer(window->GetSafeHwnd(), set->key, REQUEST_DEFER_MS, OnDeferralTimer);
    g_pending = std::move(set);
    return 1;
}

BOOL IsAnswerType(const void* packet, WORD type, int length)
{
    if (!packet || length < 2)
        return FALSE;
    uint16_t first = 0;
    std::memcpy(&first, packet, 2);
    return first == (type == 0 ? PKT_PUSH_REGISTER : type) ? TRUE : FALSE;
}

BOOL IsAnswerType0A06(const void* packet, int length) { return IsAnswerType(packet, 0x0A06, length); }

void SendStockSearchRequest(const StockCode* code, int value)
{
    int serial = NextRequestSerial(1);
    uint8_t* packet = AllocRequestPacket(STOCK_SEARCH_SIZE);
    PutU16(packet, PKT_STOCK_SEARCH);
    packet[2] = static_cast<uint8_t>(serial);
    StockCode search;
    if (code)
        search = *code;
    else
        search.m_wMarket = 0x1000;
    std::memcpy(packet + 8, &search, sizeof(search));
    PutU16(packet + 16, 34);
    // The value lies 260 bytes behind the 20-byte header, at offsets 280 to 283 of the 297.
    PutU32(packet + 20 + 260, static_cast<uint32_t>(value));
    CPtrArray packets;
    CWordArray lengths;
    packets.Add(packet);
    lengths.Add(STOCK_SEARCH_SIZE);
    // Flag 1 is none of the named request flags: the search waits for the timer like other sets,
    // replaces a pending one, and the 1 reaches the sender unchanged.
    SendDataRequests(serial, &packets, &lengths, nullptr, 1);
}
