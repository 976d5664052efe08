/*
 * Filters stocks by market bits first, then by the code's leading digit.
 */
#include "formula/engine/AlarmRecords.h"

#include "core/StockInfo.h"

bool IsAlarmFeedStock(const CStockInfo* stock)
{
    if (!stock)
        return false;
    const uint16_t type = stock->m_code.m_wMarket;
    const uint16_t low = type & 0x000F;
    if ((type & 0xF000) != 0x1000 || low == 9)
        return false;
    // Low nibble 0 or 0xE needs bits 8-11 clear: 0x1000 goes on, 0x1100 is refused.
    if ((type & 0x0F00) != 0 && (low == 0 || low == 0xE))
        return false;
    const char first = stock->m_code.m_szCode[0];
    return first == '6' || first == '0' || first == '3';
}
