#pragma once
// Fixtures of the local data server tests: a small Shanghai market, files
// written through the platform's file layer, bars, and a window that
// records the "PYM Comm Data" notifications it receives.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "comm/local/HistoryFiles.h"
#include "comm/local/LocalDataRoots.h"
#include "comm/local/MarketIntradayFile.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/startup/RegisteredMessages.h"
#include "platform/base/File.h"
#include "platform/window/Window.h"
#include "tests/core/MarketTestSupport.h"

namespace local_test {

constexpr int32_t kTradeDate = 20240506;  // a Monday

struct StockRow {
    uint16_t type;
    const char* code;
};

// A market of the rows, one sub-market per type nibble, with the trading
// sessions 9:30-11:30 and 13:00-15:00 and the given last minute index.
inline CMarketData* MakeMarket(uint16_t key, std::vector<StockRow> rows, int16_t lastMinute = 240,
                               int32_t tradeDate = kTradeDate)
{
    auto* m = new CMarketData(key);
    m->m_wType = key;
    m->m_nTradeDate = tradeDate;
    CPtrArray* stocks = m->AllocMarketStocks(static_cast<int>(rows.size()));
    int i = 0;
    for (const StockRow& row : rows) {
        auto* s = static_cast<CStockInfo*>(stocks->GetAt(i));
        s->m_code.Set(row.type, row.code);
        m->AddStockKeys(s->GetCode(), "", "", i);
        EnterSubMarket(m, row.type, i, lastMinute);
        ++i;
    }
    EXPECT_TRUE(AddMarket(m));
    return m;
}

inline StockCode Code(uint16_t type, const char* code)
{
    StockCode c{};
    c.Set(type, code);
    return c;
}

// Forgets every market and intraday file and empties the data folders, so
// each test starts from an empty data root.
inline void ResetDataRoot()
{
    CloseAllIntradayFiles();
    FreeAllMarkets();
    InitLocalDataRoots();
    DeleteFolderTree(GetAfterCloseRoot());
    DeleteFolderTree(GetFolderPath(FOLDER_FENSHI));
    CreateFolderPath(GetAfterCloseRoot(), TRUE);
}

inline void WriteFile(const CString& path, const void* bytes, size_t size)
{
    CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareDenyNone);
    if (size)
        file.Write(bytes, static_cast<UINT>(size));
}

inline std::vector<uint8_t> ReadFile(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetLength()));
    if (!bytes.empty())
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

// Bar i of a simple series: every price field tells the bar apart.
inline KLineRecord Bar(int32_t date, int i)
{
    KLineRecord r{};
    r.m_nDate = date;
    r.m_nOpen = 1000 + i;
    r.m_nHigh = 2000 + i;
    r.m_nLow = 500 + i;
    r.m_nClose = 1500 + i;
    r.m_nAmount = 100 + i;
    r.m_nVolume = 10 + i;
    r.m_nLevel = i;
    return r;
}

inline void WriteBars(const CString& path, const std::vector<KLineRecord>& bars)
{
    WriteFile(path, bars.data(), bars.size() * sizeof(KLineRecord));
}

// A K-line request (type 0x0402, count 3, so 44 bytes long) for the stock and period.
inline std::vector<uint8_t> KLineRequest(const StockCode& code, int16_t period, uint16_t kind, uint16_t want,
                                         uint16_t skip = 0, uint16_t type = 0x0402)
{
    std::vector<uint8_t> r(44, 0);
    int16_t count = 3;
    std::memcpy(r.data(), &type, 2);
    r[2] = 7;  // serial
    uint32_t owner = 0xA1B2C3D4;
    std::memcpy(r.data() + 4, &owner, 4);
    std::memcpy(r.data() + 8, &code, 8);
    std::memcpy(r.data() + 16, &count, 2);
    std::memcpy(r.data() + 20, &period, 2);
    std::memcpy(r.data() + 22, &skip, 2);
    std::memcpy(r.data() + 28, &want, 2);
    std::memcpy(r.data() + 30, &kind, 2);
    std::memcpy(r.data() + 32, &code, 8);
    return r;
}

// One notification the recorder received.
struct Notification {
    uint32_t connection = 0;
    int event = 0;
    intptr_t state = 0;
    int total = 0;
    int received = 0;
    std::vector<uint8_t> bytes;  // the packet as it was during the call
};

// A window that records "PYM Comm Data"; optional action runs inside the
// handler (to close the connection or destroy the window from there).
class AnswerRecorder {
public:
    AnswerRecorder();
    ~AnswerRecorder();
    HWND Handle() const { return m_hWnd; }
    // The complete answers, in order.
    std::vector<std::vector<uint8_t>> Answers() const;

    std::vector<Notification> notifications;
    std::function<void(const Notification&)> action;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND m_hWnd = nullptr;
};

inline AnswerRecorder* g_recorder = nullptr;

inline LRESULT CALLBACK AnswerRecorder::Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == RWM_PYM_COMM_DATA && g_recorder) {
        const auto* event = reinterpret_cast<const CommEvent*>(lParam);
        Notification n;
        n.connection = event->m_hConnection;
        n.event = event->m_nEvent;
        n.state = event->m_nState;
        n.total = event->m_nTotal;
        n.received = event->m_nReceived;
        n.bytes.assign(event->m_pData, event->m_pData + event->m_nTotal);
        g_recorder->notifications.push_back(n);
        if (g_recorder->action)
            g_recorder->action(n);
        return 1;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

inline AnswerRecorder::AnswerRecorder()
{
    AfxWinInit();
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &AnswerRecorder::Proc;
        wc.lpszClassName = "LocalAnswerRecorder";
        return ::RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    m_hWnd = ::CreateWindowExA(0, "LocalAnswerRecorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
    g_recorder = this;
}

inline AnswerRecorder::~AnswerRecorder()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    g_recorder = nullptr;
}

inline std::vector<std::vector<uint8_t>> AnswerRecorder::Answers() const
{
    std::vector<std::vector<uint8_t>> out;
    for (const Notification& n : notifications)
        if (n.state == COMM_DATA_COMPLETE)
            out.push_back(n.bytes);
    return out;
}

template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

}  // namespace local_test
