#pragma once
// _bstr_t: a BSTR with value semantics. Copies share one string (the count
// is shared), so passing it around is cheap; the narrow form is UTF-8 and is
// made on first use.

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/Com.h"

class _bstr_t {
public:
    _bstr_t() = default;
    _bstr_t(const char* utf8);
    _bstr_t(const OLECHAR* wide);
    // Copies the string, or with fCopy false takes it over.
    _bstr_t(BSTR bstr, bool fCopy);
    _bstr_t(const VARIANT& var);  // any variant that converts to a string

    _bstr_t& operator=(const char* utf8) { return *this = _bstr_t(utf8); }
    _bstr_t& operator=(const OLECHAR* wide) { return *this = _bstr_t(wide); }
    _bstr_t& operator+=(const _bstr_t& other);
    _bstr_t operator+(const _bstr_t& other) const;

    operator const char*() const;      // UTF-8; "" for a null string
    operator const OLECHAR*() const;   // null for a null string
    bool operator!() const { return !m_data || !m_data->bstr; }
    bool operator==(const _bstr_t& other) const;

    unsigned int length() const { return m_data ? SysStringLen(m_data->bstr) : 0; }
    BSTR GetBSTR() const { return m_data ? m_data->bstr : nullptr; }
    // A copy the caller owns (SysFreeString).
    BSTR copy(bool fCopy = true) const;
    // Takes over the string; Detach gives it back to the caller.
    void Attach(BSTR bstr);
    BSTR Detach();
    // Frees the string and gives its address, for an out parameter.
    BSTR* GetAddress();

private:
    struct Data {
        BSTR bstr = nullptr;
        mutable std::string narrow;
        mutable bool narrowReady = false;
        ~Data() { SysFreeString(bstr); }
    };
    explicit _bstr_t(BSTR owned, int) : m_data(std::make_shared<Data>()) { m_data->bstr = owned; }
    std::shared_ptr<Data> m_data;
};
