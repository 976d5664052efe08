// Fuzz entry of the report grid's answer readers (quotes 0x0201, sorted
// pages 0x0203, statistics records 0x0509, pushed quotes 0x0A01, money flow
// 0x0B07 and 0x0B0C): one board of the fuzz market's stocks with price,
// volume, order-book, finance and money-flow columns takes each answer with
// exactly the bytes received; so does the detail page's table of one stock:
// the day's trades (ticks 0x0601, pushed ticks 0x0A06, pushed quotes), the
// price distribution (the same answers) and the index minutes (0x0605, pushed
// quotes), the period bars (0x0402) and the bid/ask snapshots of a day
// (0x0602, 0x0607, pushed quotes). The first input byte: bit 0 puts the owner
// key in, bits 1-2 pick the table (0 the board, 1 the trades, 2 the price
// distribution, 3 the index minutes; with bit 4 set, 1 the period bars and 2
// the bid/ask snapshots), bit 3 the index minutes' five-minute mode.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
#include "grid/detail/GridHisBuySellOrder.h"
#include "grid/detail/GridMajorIndexDetail.h"
#include "grid/detail/GridSpread.h"
#include "grid/detail/GridTechDetail.h"
#include "grid/detail/GridTrendDetail.h"
#include "grid/table/QKGridTable.h"
#include "platform/window/Wnd.h"
#include "tests/apps/fuzz/AnswerReaders.h"

namespace {

constexpr uint32_t kOwner = 0x1234;

class HostWnd : public CWnd {
public:
    BOOL CreateHost() { return CreateEx(0, nullptr, "fuzz", WS_POPUP, 0, 0, 900, 600, nullptr, nullptr); }
};

CQKGridTable& Board()
{
    static CQKGridTable* board = [] {
        answer_fuzz::InstallMarket();
        static HostWnd host;
        host.CreateHost();
        auto* table = new CQKGridTable;  // lives for the whole run
        table->m_deleteOnDestroy = 0;
        table->Create(CRect(0, 0, 900, 600), &host, 0, WS_CHILD | WS_VISIBLE);
        table->SetColumnIDs({10058, 10047, 10049, 10057, 10048, 10050, 10051, 10053, 10054, 10055, 10056, 10059, 10060,
                             10062, 10064, 10066, 10067, 10069, 10070, 10071, 10072, 10077, 10083, 10104, 10105,
                             10123, 10124, 10126, 10128, 10130, 10138, 10141, 10144, 10191, 10204, 10210, 10212,
                             10216, 10238, 10241, 10244, 10247, 10248, 10249, 10250},
                            2);
        std::vector<const CStockInfo*> records;
        for (int k = 0; k < 20; ++k) {
            StockCode code;
            code.Set(0x1101, std::to_string(600000 + k).c_str());
            if (const CStockInfo* s = FindStockByCodeOnly(&code))
                records.push_back(s);
        }
        records.push_back(answer_fuzz::Stock(true));
        table->SetRecords(records);
        return table;
    }();
    return *board;
}

// A detail table of one stock as its page makes it; its header is made to
// reach it (the stock's code after the owner key).
template <typename Table>
Table& Detail(int kind, bool index)
{
    static Table* table = [index] {
        Board();  // the market and the host
        static HostWnd host;
        host.CreateHost();
        auto* made = new Table;  // lives for the whole run
        made->m_deleteOnDestroy = 0;
        made->Create(CRect(0, 0, 900, 600), &host, 0, WS_CHILD | WS_VISIBLE);
        ReportRequestParam request;
        request.kind = 97;
        request.stock = answer_fuzz::Stock(index)->m_code;
        made->SetRequestParam(request);
        return made;
    }();
    ReportRequestParam request = table->GetRequestParam();
    request.kind = kind;
    table->SetRequestParam(request);
    return *table;
}

CQKGridTable& TableOf(uint8_t mode)
{
    if (mode & 0x10) {
        if (((mode >> 1) & 3) == 1)
            return Detail<CGridTechDetail>(101, false);
        if (((mode >> 1) & 3) == 2)
            return Detail<CGridHisBuySellOrder>(104, false);
    }
    switch ((mode >> 1) & 3) {
    case 1:
        return Detail<CGridTrendDetail>(97, false);
    case 2:
        return Detail<CGridSpread>(97, false);
    case 3:
        return Detail<CGridMajorIndexDetail>(mode & 8 ? 103 : 97, true);
    default:
        return Board();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    CQKGridTable& table = TableOf(data[0]);
    std::vector<uint8_t> packet(data + 1, data + size);
    if (packet.size() >= 3)
        packet[2] = NextRequestSerial(0);
    if (packet.size() >= 8 && (data[0] & 1))
        std::memcpy(packet.data() + 4, &kOwner, 4);
    if (packet.size() >= 16 && (data[0] & 6) && (data[0] & 1))
        std::memcpy(packet.data() + 8, &answer_fuzz::Stock((data[0] & 6) == 6)->m_code, 8);
    table.DispatchAnswer(packet.data(), packet.size(), kOwner);
    return 0;
}
