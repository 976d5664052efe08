#pragma once
// The order in which a complete data event is handled: which types are
// envelopes (compressed, batch), which belong to the connection (keep-alive
// start, login answers, notices) and which go on to storage and the views.
// The page frame derives from it and fills in the per-type slots; the
// checks here make sure every slot sees a whole packet of at least an answer
// header, whatever arrived from the network.

#include <cstdint>

#include "comm/Packet.h"

class CReceivedPacketHandler {
public:
    virtual ~CReceivedPacketHandler() = default;

    // Handles one received data event: only complete events (state 4) count.
    void HandleDataEvent(CommEvent* event);

    // Packets dropped as malformed or of an unknown type since construction.
    int GetDroppedCount() const { return m_nDropped; }
    // Whether drops are written to the run log (on by default).
    void SetLogDrops(bool log) { m_bLogDrops = log; }

    // Whether a type belongs to one of the packet families.
    static bool IsKnownPacketType(uint16_t type);
    // Types that are never handed to the local data server for storage.
    static bool IsNeverStored(uint16_t type);

protected:
    // 0x8000: level-2 records.
    virtual void OnL2Batch(CommEvent* event) {}
    // 0x0206 naming a connection kind: start that channel's keep-alive.
    virtual void OnKeepAliveKind(int connectKind) {}
    // Login answers 0x0102, 0x0107 to 0x010A.
    virtual void OnServerInfo(CommEvent* event) {}
    // 0x0104 and 0x010E, before they go to the views.
    virtual void OnServerNotice(uint8_t* packet, CommEvent* event) {}
    // Every other packet: the frame's own per-type handling.
    virtual void OnServerPacket(CommEvent* event, int length, uint32_t handle) {}
    // Whether the handle is the local data server's (its answers are not stored again).
    virtual bool IsLocalConnection(uint32_t handle) { return false; }
    // Hands a received answer to the local data server for storage.
    virtual int SaveAnswerLocally(uint8_t* answer, int length) { return 0; }
    // Passes the packet to the views.
    virtual void DistributePacket(CommEvent* event) {}

private:
    void HandlePacket(CommEvent* event, int depth);
    void Drop(const char* reason, const uint8_t* packet, int length);

    int m_nDropped = 0;
    bool m_bLogDrops = true;
};
