/*
 * Supplies helpers that keep no state of their own: command and market mappings, a record reset,
 * hex text and a file read with replacement. The two market functions work as a pair: mapping a
 * command with class -1 asks for the active page's current stock, and the top four bits of its
 * market pick the id offset. A mapping result of -1 means there is no target and has to be tested
 * before it is used as an id.
 */
#include "frames/FrameUtilities.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/StockInfo.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/File.h"

namespace {

constexpr int kPerMarketCommands[] = {24100, 24200, 24300, 24310, 24400, 24410, 24500, 24600, 24610};
constexpr int kNoPageClass = 4096;

}  // namespace

int MapScreeningCommandToKind(UINT command)
{
    if (command >= 30074 && command <= 30078)
        return 137;
    if (command == 30080)
        return 134;
    if (command == 30082 || command == 30106)
        return 144;
    if (command == 30107)
        return 135;
    if (command >= 30123 && command <= 30126)
        return 136;
    return -1;
}

int GetCurrentMarketClass(int market)
{
    if (market != -1)
        return market;
    auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
    if (!frame)
        return 0;
    CQKBaseView* page = frame->GetActiveBaseView();
    if (!page)
        return kNoPageClass;
    CStockInfo* stock = page->GetCurStockInfo(0);
    return stock ? (stock->m_code.m_wMarket & 0xF000) : 0;
}

int MapCommandByMarket(int id, int marketClass)
{
    if (std::find(std::begin(kPerMarketCommands), std::end(kPerMarketCommands), id) == std::end(kPerMarketCommands))
        return id;
    if (marketClass == -1) {
        marketClass = GetCurrentMarketClass(-1);
        // kNoPageClass is 4096, the same number as 0x1000, so a frame without a page and a 0x1000
        // stock both give the first variant: 24100 becomes 24101.
        if (marketClass == kNoPageClass)
            return id + 1;
        if (marketClass == 0)
            return -1;
    }
    switch (marketClass & 0xF000) {
    case 0x1000: return id + 1;
    case 0x2000: return id + 2;
    case 0x4000:
    case 0x5000: return id + 3;
    case 0x8000: return id + 5;
    default: return -1;
    }
}

void ClearRequestRecord(uint8_t* record)
{
    if (!record)
        return;
    // The serial is read before the memset that would wipe it, then put back; the record must hold
    // at least 28 bytes.
    const uint8_t serial = record[2];
    std::memset(record, 0, 28);
    record[2] = serial;
}

CString ToHexText(const CString& bytes)
{
    CString text;
    for (int i = 0; i < bytes.GetLength(); ++i) {
        CString pair;
        // Going through unsigned char keeps a byte such as 0xE9 from being sign-extended to
        // FFFFFFE9 where char is signed.
        pair.Format("%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
        text += pair;
    }
    return text;
}

BOOL ReadFileReplacing(const char* path, CString& out, const CString& from, const CString& to)
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return FALSE;
    std::vector<char> bytes(static_cast<size_t>(file.GetLength()));
    // An empty file skips the read; otherwise the buffer shrinks to the count actually read, so a
    // short read leaves no zero bytes at the end.
    if (!bytes.empty())
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    out = CString(bytes.data(), static_cast<int>(bytes.size()));
    if (!from.IsEmpty())
        out.Replace(from, to);
    return TRUE;
}
