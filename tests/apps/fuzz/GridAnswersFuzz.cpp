// Fuzz entry of the report grid's answer readers (quotes 0x0201, sorted
// pages 0x0203, statistics records 0x0509, pushed quotes 0x0A01, money flow
// 0x0B07 and 0x0B0C): one board of the fuzz market's stocks with price,
// volume, order-book, finance and money-flow columns takes each answer with
// exactly the bytes received. The first input byte is kept for modes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "comm/Packet.h"
#include "core/MarketTable.h"
#include "core/StockInfo.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    CQKGridTable& board = Board();
    std::vector<uint8_t> packet(data + 1, data + size);
    if (packet.size() >= 3)
        packet[2] = NextRequestSerial(0);
    if (packet.size() >= 8 && (data[0] & 1))
        std::memcpy(packet.data() + 4, &kOwner, 4);
    board.DispatchAnswer(packet.data(), packet.size(), kOwner);
    return 0;
}
