/*
 * Reads, writes, copies and archives the fixed-size fields of stock records. Names stay GBK bytes
 * in memory; they become UTF-8 on the way out and GBK again on the way in, each time with the
 * field's size as the bound.
 */
#include "core/StockInfo.h"

#include <cstring>

#include "platform/base/Archive.h"
#include "platform/base/TextEncoding.h"

CString CStockInfo::GetName() const
{
    CString name(ReadGbkField(m_szName, sizeof(m_szName)));
    name.TrimRight(' ');
    return name;
}

void CStockInfo::CopyFrom(const CStockInfo* other)
{
    if (!other || other == this)
        return;
    m_code = other->m_code;
    std::memcpy(m_szName, other->m_szName, sizeof(m_szName));
    std::memcpy(m_szPinyin, other->m_szPinyin, sizeof(m_szPinyin));
    m_nRefPrice = other->m_nRefPrice;
    m_nAvgVolume5 = other->m_nAvgVolume5;
}

CString CStockInfo::GetPinyin() const
{
    size_t n = 0;
    while (n < sizeof(m_szPinyin) && m_szPinyin[n] != 0)
        ++n;
    return CString(std::string(m_szPinyin, n));
}

void CStockInfo::SetName(const char* utf8) { CopyToGbkField(m_szName, sizeof(m_szName), utf8 ? utf8 : "", false); }

void CStockInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<WORD>(m_code.m_wMarket);
        ar << GetCode();
        // Not GetName: that would trim trailing blanks and, in a long record, give the long name.
        ar << CString(ReadGbkField(m_szName, sizeof(m_szName)));
        ar << GetPinyin();
        ar << static_cast<LONG>(m_nRefPrice) << static_cast<LONG>(m_nAvgVolume5);
    } else {
        WORD market = 0;
        CString code, name, pinyin;
        LONG refPrice = 0, volume = 0;
        // The order must match the writes of the other branch.
        ar >> market >> code >> name >> pinyin >> refPrice >> volume;
        m_code.Set(market, code);
        CopyToGbkField(m_szName, sizeof(m_szName), name.str(), false);
        // Cleared first because GetPinyin reads up to the first zero byte: a shorter text would
        // otherwise keep the tail of the old one.
        std::memset(m_szPinyin, 0, sizeof(m_szPinyin));
        std::memcpy(m_szPinyin, pinyin.GetString(), std::min<size_t>(pinyin.GetLength(), sizeof(m_szPinyin)));
        m_nRefPrice = refPrice;
        m_nAvgVolume5 = volume;
    }
}

CString CStockInfoLong::GetName() const { return CString(ReadGbkField(m_szLongName, sizeof(m_szLongName))); }

void CStockInfoLong::CopyFrom(const CStockInfo* other)
{
    if (!other || other == this)
        return;
    CStockInfo::CopyFrom(other);
    // A source of the short form leaves the long name here as it was.
    if (auto* longForm = dynamic_cast<const CStockInfoLong*>(other))
        std::memcpy(m_szLongName, longForm->m_szLongName, sizeof(m_szLongName));
}

void CStockInfoLong::SetLongName(const char* utf8)
{
    CopyToGbkField(m_szLongName, sizeof(m_szLongName), utf8 ? utf8 : "", false);
}
