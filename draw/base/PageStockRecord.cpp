/*
 * Stores the page and stock record in page files and converts its name between the GBK bytes it
 * holds and UTF-8; the global format number, which must be set before a read, decides whether the
 * shorts are expected.
 */
#include "draw/base/PageStockRecord.h"

#include <cstring>
#include <string>

#include "platform/base/Archive.h"
#include "platform/base/TextEncoding.h"

namespace {
int g_pageRecordFormat = 1;
}

int GetPageRecordFormat() { return g_pageRecordFormat; }
void SetPageRecordFormat(int format) { g_pageRecordFormat = format; }

void PageStockRecord::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nPageKind << m_nParam << static_cast<WORD>(m_code.m_wMarket);
        ar << m_code.GetCode();
        ar.Write(m_szName, sizeof(m_szName));
        for (int16_t v : m_values)
            ar << static_cast<short>(v);
        return;
    }
    int kind = 0;
    int param = 0;
    WORD market = 0;
    CString code;
    ar >> kind >> param >> market >> code;
    m_nPageKind = kind;
    m_nParam = param;
    m_code.Set(market, code.GetString());
    ar.Read(m_szName, sizeof(m_szName));
    // The file's bytes may lack a terminator, so the last one is forced to zero.
    m_szName[sizeof(m_szName) - 1] = '\0';
    // At format 0 the shorts are not read, and m_values keeps what it held.
    if (g_pageRecordFormat > 0) {
        for (int16_t& v : m_values) {
            short s = 0;
            ar >> s;
            v = s;
        }
    }
}

CString PageStockRecord::GetName() const
{
    return CString(GbkToUtf8(std::string(m_szName, strnlen(m_szName, sizeof(m_szName)))).c_str());
}

void PageStockRecord::SetName(const char* utf8)
{
    std::memset(m_szName, 0, sizeof(m_szName));
    if (!utf8)
        return;
    // The cut to 31 GBK bytes leaves the zeroed last byte as terminator.
    std::string gbk = Utf8ToGbk(TruncateUtf8ToGbkBytes(utf8, sizeof(m_szName) - 1));
    std::memcpy(m_szName, gbk.data(), gbk.size());
}
