#pragma once
// One stock of a market table. The name field keeps the GBK bytes the server
// sent (16 bytes, not terminated when full); GetName gives it as UTF-8.

#include <cstdint>

#include "core/StockCode.h"
#include "platform/base/CString.h"

class CArchive;

class CStockInfo {
public:
    CStockInfo() = default;
    CStockInfo(const CStockInfo&) = delete;
    CStockInfo& operator=(const CStockInfo&) = delete;
    // Records of the block-index market are of the long form and are deleted
    // through this type.
    virtual ~CStockInfo() = default;

    // The name without trailing blanks, as UTF-8.
    virtual CString GetName() const;
    // Copies every field of the other record (long form: the long name too).
    virtual void CopyFrom(const CStockInfo* other);
    // Market type, code, name and pinyin as archive strings, then the two values.
    virtual void Serialize(CArchive& ar);

    // The pinyin initials up to their first zero byte.
    CString GetPinyin() const;
    CString GetCode() const { return m_code.GetCode(); }
    // Stores a UTF-8 name as GBK, cut on whole characters to 16 bytes.
    void SetName(const char* utf8);

    StockCode m_code;
    char m_szName[16] = {};
    char m_szPinyin[16] = {};  // built by BuildPinyinInitials
    int32_t m_nRefPrice = 0;   // previous close, scaled by the price unit
    int32_t m_nAvgVolume5 = 0; // five-day average daily volume; 0 when not kept
};

// The long form, used for every stock of the block-index market 0x1400.
class CStockInfoLong : public CStockInfo {
public:
    // The first 32 bytes of the long name, as UTF-8.
    CString GetName() const override;
    void CopyFrom(const CStockInfo* other) override;
    void SetLongName(const char* utf8);

    char m_szLongName[32] = {};
};
