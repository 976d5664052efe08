#pragma once
// The market-initialisation worker: the page frame queues a copy of every
// market-initialisation answer (0x0101), and one worker thread, started with
// the first packet and never stopped, rebuilds the market tables from the
// queued packets one at a time, saves the market cache files and reports to
// the run log. The tables themselves are written on the user-interface
// thread, which the worker waits for, so a page never reads a table halfway
// through its rebuild.

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/Packet.h"
#include "core/MarketData.h"

// What the worker asks of the page frame that received a packet.
class CInitPacketFrame {
public:
    virtual ~CInitPacketFrame() = default;
    // The market tables changed: the keyboard command order lists are to be
    // rebuilt. Called on the worker thread, which touches no window itself.
    virtual void LoadKeyboardOrder() = 0;
    // The pages read the market tables on the user-interface thread without
    // a lock, so the worker writes them there: the frame has that thread call
    // RunPendingTableWrite soon and returns TRUE. FALSE (no such thread, or
    // the caller is on it) lets the worker write them itself.
    virtual BOOL PostTableWrite() { return FALSE; }
};

// Runs the table writing the worker waits for, on the thread the frame's
// PostTableWrite named; nothing when none waits.
void RunPendingTableWrite();

// States of a queued record.
constexpr int INIT_RECORD_QUEUED = 1;
constexpr int INIT_RECORD_WORKING = -2;
constexpr int INIT_RECORD_DONE = 0;

// A queued packet: the received event (handle, channel reference, state,
// length), the frame that received it and a private copy of the packet.
struct InitQueueRecord {
    CommEvent m_event;
    CInitPacketFrame* m_pFrame = nullptr;
    std::vector<uint8_t> m_packet;
};

// A record made from a received event: copies the packet.
std::unique_ptr<InitQueueRecord> MakeInitQueueRecord(const CommEvent* event, CInitPacketFrame* frame);
// Appends the record to the queue; the first call starts the worker and
// returns once it runs.
void EnqueueInitPacket(std::unique_ptr<InitQueueRecord> record);
// Lets the worker finish the packet in hand (waiting at most ten seconds) and
// take no other until a packet is queued again: the program calls it before
// it frees the market tables, and it runs at exit.
void StopInitPacketWorker();

// Replaces the opening of a market's intraday file after its tables were
// loaded (OpenMarketIntradayFile with reset); for tests. NULL restores it.
using OpenIntradayFileFn = BOOL (*)(CMarketData* market, BOOL reset);
void SetInitWorkerIntradayOpener(OpenIntradayFileFn opener);

// One queued packet's work, as the worker does it (also for tests): loads
// every market block, logs, saves the cache files and tells the frame.
// Returns the number of markets loaded, -1 when the record is refused.
int ProcessInitPacket(InitQueueRecord& record);
