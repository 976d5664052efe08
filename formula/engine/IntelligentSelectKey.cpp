/*
 * Turns a stock code into a text key and back: market 0x11 with code 123456 gives 0011123456.
 */
#include <cstdio>
#include <cstdlib>

#include "core/StockCode.h"
#include "formula/engine/ScreeningRecords.h"

CString IntelligentSelectKey(const StockCode& code)
{
    CString key;
    key.Format("%04X%s", static_cast<unsigned>(code.m_wMarket), code.GetCode().GetString());
    return key;
}

bool ParseIntelligentSelectKey(const CString& key, StockCode& code)
{
    const std::string text = key.GetString();
    // Four market digits and six code characters are required, so the key of a shorter code is
    // refused.
    if (text.size() != 10)
        return false;
    char* end = nullptr;
    const std::string market = text.substr(0, 4);
    const unsigned long type = std::strtoul(market.c_str(), &end, 16);
    if (end != market.c_str() + 4 || type == 0)
        return false;
    code.Set(static_cast<uint16_t>(type), text.c_str() + 4);
    return true;
}
