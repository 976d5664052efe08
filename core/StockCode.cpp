/*
 * Reads and writes the fixed-size code field; Set pads short codes with spaces, which GetCode
 * returns as part of the code.
 */
#include "core/StockCode.h"

CString StockCode::GetCode() const
{
    size_t n = 0;
    while (n < sizeof(m_szCode) && m_szCode[n] != 0)
        ++n;
    return CString(std::string(m_szCode, n));
}

void StockCode::Set(uint16_t market, const char* code)
{
    m_wMarket = market;
    std::memset(m_szCode, ' ', sizeof(m_szCode));
    for (size_t i = 0; code && i < sizeof(m_szCode) && code[i]; ++i)
        m_szCode[i] = code[i];
}
