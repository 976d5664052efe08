#pragma once
// The checks every receiver of server answers shares: the size of a quote
// list's items, whether a list answer is whole, and the run-log line that
// names an answer dropped for not being so. A bad answer is dropped whole
// and the page keeps what it showed.

#include <cstddef>
#include <cstdint>

#include "core/StockCode.h"
#include "draw/base/PacketFields.h"

// Quote lists (0x0201 and its relatives, 0x0A01 pushes): the count at 16,
// items from 20, each this common part followed by the market part of the
// item's market class.
constexpr size_t QUOTE_ITEM_COMMON_SIZE = 192;
constexpr size_t QUOTE_LIST_ITEMS_AT = 20;

// Bytes of the market part of a quote item of the code's market class; 0 for
// a class without one (such an item cannot be stepped over).
size_t QuoteMarketPartSize(const StockCode& code);
// The whole size of the quote item at offset `at` of the answer, or 0 when
// its code is unknown or the item does not lie wholly inside the answer.
size_t QuoteItemSize(const AnswerBytes& answer, size_t at);

// The step from one item of a list of count items to the next: the even
// stride when the items divide the room after the header evenly, every item
// fits in it and it reads as many stocks as the items' own sizes do (a
// server may pad each item; the local data server packs its items and pads
// only the answer's end), else 0 (each item its own size). *fault says why the items are not all inside
// the answer, up to the first of an unknown market class (where every reader
// stops); null when they are.
size_t QuoteItemStride(const AnswerBytes& answer, int64_t count, const char** fault);

// Walks the count items of a quote list as the boards read them, after
// checking them all: visit(offset, code) for each, returning false to stop;
// the walk stops before an item of an unknown market class. Returns why the
// list is not whole (and then visits nothing), or null.
template <typename Visit>
const char* WalkQuoteItems(const AnswerBytes& answer, int64_t count, Visit visit);

// Why a quote list answer is not whole, or null. The count is s16 for
// answers and s32 for pushes (0x0A01).
const char* QuoteListFault(const AnswerBytes& answer);

// Why an answer cannot be handed to the drawing objects at all (null when it
// can): its length is unknown, it is shorter than the 16-byte answer header,
// or it is a quote list (0x0201, 0x0A01) that is not whole.
const char* AnswerFault(const AnswerBytes& answer);

// Pushed trades (0x0A06): the entry count at 16, entries from 20, each a
// 32-byte head (the stock's code at 0, its trade count at 28) followed by
// that many trades of trade_size bytes.
struct PushedTrades {
    size_t at = 0;      // offset of the stock's first trade
    int32_t count = 0;  // its trades; 0 when the push has none of the stock
};
// What an entry of the stock with no trades means to the reader: the end of
// the walk, or an entry to pass by in search of a later one.
enum class EmptyTradeEntry { Ends, Passes };
// Finds the stock's trades in a 0x0A06 push, checking each entry's count
// against the packet up to the one taken. Returns why the push is not whole
// (and then *trades says none), or null.
const char* FindPushedTrades(const AnswerBytes& answer, const StockCode& code, size_t trade_size,
                             EmptyTradeEntry empty, PushedTrades* trades);

// Writes the run-log line "dropped answer 0x<type> (<n> bytes) in <reader>:
// <why>".
void LogDroppedAnswer(const char* reader, const AnswerBytes& answer, const char* why);

template <typename Visit>
const char* WalkQuoteItems(const AnswerBytes& answer, int64_t count, Visit visit)
{
    const char* fault = nullptr;
    const size_t stride = QuoteItemStride(answer, count, &fault);
    if (fault)
        return fault;
    size_t at = QUOTE_LIST_ITEMS_AT;
    for (int64_t k = 0; k < count; ++k) {
        StockCode code;
        answer.Read(at, &code);
        const size_t part = QuoteMarketPartSize(code);
        if (part == 0 || !visit(at, code))
            break;
        at += stride != 0 ? stride : QUOTE_ITEM_COMMON_SIZE + part;
    }
    return nullptr;
}
