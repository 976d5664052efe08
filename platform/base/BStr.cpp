/*
 * Implements a string object over BSTR in which copies share one counted block that frees the
 * string with its last owner. Constructors either copy their input or take it over, and null input
 * leaves the object without a block. The UTF-8 form is converted on first request and kept in the
 * shared block, so its pointer lasts as long as that block.
 */
#include "platform/base/BStr.h"

#include <cstring>

_bstr_t::_bstr_t(const char* utf8)
{
    if (utf8)
        m_data = std::make_shared<Data>(), m_data->bstr = tidemark::com::AllocBstr(utf8);
}

_bstr_t::_bstr_t(const OLECHAR* wide)
{
    if (wide)
        m_data = std::make_shared<Data>(), m_data->bstr = SysAllocString(wide);
}

_bstr_t::_bstr_t(BSTR bstr, bool fCopy)
{
    if (!bstr)
        return;
    m_data = std::make_shared<Data>();
    m_data->bstr = fCopy ? SysAllocStringLen(bstr, SysStringLen(bstr)) : bstr;
}

_bstr_t::_bstr_t(const VARIANT& var)
{
    VARIANT text;
    VariantInit(&text);
    if (SUCCEEDED(VariantChangeType(&text, &var, 0, VT_BSTR))) {
        m_data = std::make_shared<Data>();
        // The block now owns the string, so text must not be cleared here.
        m_data->bstr = text.bstrVal;  // taken over
    }
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& other)
{
    *this = *this + other;
    return *this;
}

_bstr_t _bstr_t::operator+(const _bstr_t& other) const
{
    const UINT a = length();
    const UINT b = other.length();
    BSTR joined = SysAllocStringLen(nullptr, a + b);
    if (a)
        std::memcpy(joined, GetBSTR(), a * sizeof(OLECHAR));
    if (b)
        std::memcpy(joined + a, other.GetBSTR(), b * sizeof(OLECHAR));
    return _bstr_t(joined, 0);
}

_bstr_t::operator const char*() const
{
    if (!m_data)
        return "";
    if (!m_data->narrowReady) {
        m_data->narrow = tidemark::com::BstrToUtf8(m_data->bstr);
        m_data->narrowReady = true;
    }
    return m_data->narrow.c_str();
}

_bstr_t::operator const OLECHAR*() const { return GetBSTR(); }

bool _bstr_t::operator==(const _bstr_t& other) const
{
    const UINT n = length();
    return n == other.length() && (n == 0 || std::memcmp(GetBSTR(), other.GetBSTR(), n * sizeof(OLECHAR)) == 0);
}

BSTR _bstr_t::copy(bool fCopy) const
{
    BSTR source = GetBSTR();
    if (!fCopy || !source)
        return source;
    return SysAllocStringLen(source, SysStringLen(source));
}

void _bstr_t::Attach(BSTR bstr) { *this = _bstr_t(bstr, false); }

BSTR _bstr_t::Detach()
{
    if (!m_data)
        return nullptr;
    BSTR out = nullptr;
    // A sole owner can hand over the string itself. When it is shared, the caller gets a copy,
    // because the other owners will still free theirs.
    if (m_data.use_count() == 1) {
        out = m_data->bstr;
        m_data->bstr = nullptr;
    } else {
        out = copy();
    }
    m_data.reset();
    return out;
}

BSTR* _bstr_t::GetAddress()
{
    // A fresh block replaces the old one, so other objects sharing the previous string keep it and
    // no stale UTF-8 text remains.
    m_data = std::make_shared<Data>();
    return &m_data->bstr;
}
