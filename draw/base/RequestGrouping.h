#pragma once
// Request grouping: the packets that drawing objects and views build are
// grouped by the channel they travel on, packed into one batch request
// (0x8FFE) per channel with the push registrations of the stocks the caller
// wants kept up to date, and handed to the program's request sender. Unless
// told to send at once, a request set waits 150 ms on one hidden window, so
// a burst of gathers ends in one transmission: a newer set replaces a
// pending one. Also the checks by which a receiver decides whether an answer
// belongs to its current request. User-interface thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "comm/Packet.h"
#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/WinTypes.h"

class CStockInfo;

// Flags of SendDataRequests; other bits go unchanged to the request sender.
constexpr UINT REQUEST_NO_PUSH = 0x100;        // batches carry no registration packets
constexpr UINT REQUEST_FLAG_ONE = 0x200;       // byte 3 of every batch is 1
constexpr UINT REQUEST_NO_REGISTER = 0x800;    // no clearing batch and no registrations at all
constexpr UINT REQUEST_NOW = 0x1000;           // send now instead of after 150 ms
constexpr UINT REQUEST_KEEP_PENDING = 0x2000;  // a pending set of the same serial wins

constexpr UINT REQUEST_DEFER_MS = 150;
constexpr uint16_t PKT_PUSH_REGISTER = 0x0A01;
constexpr uint16_t PKT_PUSH_REGISTER_FUTURES = 0x0A0A;
constexpr uint16_t PKT_STOCK_SEARCH = 0x0F01;
constexpr int STOCK_SEARCH_SIZE = 297;

// Where every batch leaves the program (the page frame's request sender
// with its channel choice and local data server); tests install their own.
using RequestPacketSender = std::function<void(const uint8_t* packet, int length, UINT flags, int channel)>;
void SetRequestPacketSender(RequestPacketSender sender);

// Request packets handed to SendDataRequests and PackBatchRequest are made
// with this (zero-filled) and freed by them.
uint8_t* AllocRequestPacket(int length);
void FreeRequestPacket(void* packet);
// Adds a packet holding the request's bytes to the lists a gather fills;
// false when the request is empty (nothing is added).
bool AddRequestPacket(const std::vector<uint8_t>& request, CPtrArray* packets, CWordArray* lengths);
// Fills a request's 20-byte header; the channel byte and option word stay
// as the packet had them.
void WriteRequestHeader(uint8_t* packet, uint16_t type, uint8_t serial, uint32_t owner, const StockCode& stock,
                        int16_t count);

// Groups and sends the packets (taking them over: the caller's entries
// become NULL and 0 as they are grouped) with the push registrations of the
// stocks; always 1.
int SendDataRequests(int serial, CPtrArray* packets, CWordArray* lengths, CPtrArray* stocks, UINT flags);

// A packed batch handed to the caller instead of sent.
struct BatchBuffer {
    std::vector<uint8_t> bytes;
};

// Packs the list (after the registrations when reg is set) into one batch,
// frees the sub-packets and empties both lists; with out the batch is
// handed over, else sent on the channel of cls. 0 when the list is empty.
int PackBatchRequest(int serial, CPtrArray* packets, CWordArray* lengths, CPtrArray* stocks, BOOL reg, UINT flags,
                     int cls, int batchFlagValue, BatchBuffer* out);

// The registration packet (0x0A01 or 0x0A0A) of a channel class for the
// stocks: 28 + 8m bytes.
std::vector<uint8_t> BuildPushRegistration(uint16_t type, int serial, int cls, const std::vector<StockCode>& stocks);

// Whether a packet of its length is of the type (type 0: 0x0A01); 0 for
// NULL or a packet shorter than its type word.
// length: the bytes received; a packet shorter than its type is no answer.
BOOL IsAnswerType(const void* packet, WORD type, int length);
BOOL IsAnswerType0A06(const void* packet, int length);

// The stock search of the frame: a 297-byte 0x0F01 request of the code (or
// market 0x1000 with no code) sent alone with the next serial.
void SendStockSearchRequest(const StockCode* code, int value);

// Whether a request set waits for its timer (tests and diagnostics).
bool HasPendingRequestSet();
