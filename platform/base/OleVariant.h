#pragma once
// COleVariant: a VARIANT that owns its value. Text is given and read as
// UTF-8 and kept as a BSTR, as the Parts hand variants to the browser and
// the HTML document.

#include "platform/base/CString.h"
#include "platform/base/Com.h"

class COleVariant : public tagVARIANT {
public:
    COleVariant() { VariantInit(this); }
    COleVariant(const VARIANT& src);
    COleVariant(const COleVariant& src);
    COleVariant(COleVariant&& src) noexcept;
    COleVariant(LPCSTR lpszSrc);
    COleVariant(const CString& strSrc) : COleVariant(static_cast<LPCSTR>(strSrc)) {}
    // vtSrc: VT_I4, VT_BOOL or VT_ERROR.
    COleVariant(long lSrc, VARTYPE vtSrc = VT_I4);
    COleVariant(int nSrc, VARTYPE vtSrc = VT_I4) : COleVariant(static_cast<long>(nSrc), vtSrc) {}
    COleVariant(short nSrc, VARTYPE vtSrc = VT_I2);
    COleVariant(BYTE nSrc);
    COleVariant(double dblSrc);
    COleVariant(float fltSrc);
    // A one-dimensional array of bytes (posted data).
    COleVariant(const void* pData, size_t nBytes);
    ~COleVariant() { VariantClear(this); }

    COleVariant& operator=(const VARIANT& src);
    COleVariant& operator=(const COleVariant& src) { return *this = static_cast<const VARIANT&>(src); }
    COleVariant& operator=(COleVariant&& src) noexcept;
    COleVariant& operator=(LPCSTR lpszSrc) { return *this = COleVariant(lpszSrc); }
    COleVariant& operator=(long lSrc) { return *this = COleVariant(lSrc); }

    bool operator==(const VARIANT& other) const;

    void Clear() { VariantClear(this); }
    // The value handed to the caller, who owns it now; this one is empty.
    VARIANT Detach();
    void Attach(VARIANT& varSrc);
    // Converts in place; throws nothing, the value stays on failure.
    HRESULT ChangeType(VARTYPE vartype, const VARIANT* pSrc = nullptr);

    // The value as text (UTF-8), "" when it does not convert.
    CString ToString() const;

    operator LPVARIANT() { return this; }
    operator const VARIANT*() const { return this; }
};
