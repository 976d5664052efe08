/*
 * Builds, copies, moves, compares and converts variants so that a BSTR or array keeps a single
 * owner to release it. Copies go through VariantCopy, while moves, Detach and Attach carry the raw
 * fields across and then reset the source with VariantInit, which forgets the value without
 * freeing it.
 */
#include "platform/base/OleVariant.h"

#include <cstring>

COleVariant::COleVariant(const VARIANT& src)
{
    // VariantCopy clears its destination first, so the fields must already form a valid empty
    // variant.
    VariantInit(this);
    VariantCopy(this, &src);
}

COleVariant::COleVariant(const COleVariant& src) : COleVariant(static_cast<const VARIANT&>(src)) {}

COleVariant::COleVariant(COleVariant&& src) noexcept
{
    static_cast<VARIANT&>(*this) = static_cast<VARIANT&>(src);
    VariantInit(&src);
}

COleVariant::COleVariant(LPCSTR lpszSrc)
{
    VariantInit(this);
    vt = VT_BSTR;
    bstrVal = tidemark::com::AllocBstr(lpszSrc ? lpszSrc : "");
}

COleVariant::COleVariant(long lSrc, VARTYPE vtSrc)
{
    VariantInit(this);
    // Provisional: a type other than VT_BOOL or VT_ERROR is replaced by VT_I4 in the last branch.
    vt = vtSrc;
    if (vtSrc == VT_BOOL)
        boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
    else if (vtSrc == VT_ERROR)
        scode = static_cast<SCODE>(lSrc);
    else
        vt = VT_I4, lVal = static_cast<LONG>(lSrc);
}

COleVariant::COleVariant(short nSrc, VARTYPE vtSrc)
{
    VariantInit(this);
    vt = vtSrc == VT_BOOL ? VT_BOOL : VT_I2;
    if (vt == VT_BOOL)
        boolVal = nSrc ? VARIANT_TRUE : VARIANT_FALSE;
    else
        iVal = nSrc;
}

COleVariant::COleVariant(BYTE nSrc)
{
    VariantInit(this);
    vt = VT_UI1;
    bVal = nSrc;
}

COleVariant::COleVariant(double dblSrc)
{
    VariantInit(this);
    vt = VT_R8;
    dblVal = dblSrc;
}

COleVariant::COleVariant(float fltSrc)
{
    VariantInit(this);
    vt = VT_R4;
    fltVal = fltSrc;
}

COleVariant::COleVariant(const void* pData, size_t nBytes)
{
    VariantInit(this);
    // When no array comes back, the variant stays VT_EMPTY.
    if (SAFEARRAY* bytes = tidemark::com::ByteArray(pData, nBytes)) {
        vt = VT_ARRAY | VT_UI1;
        parray = bytes;
    }
}

COleVariant& COleVariant::operator=(const VARIANT& src)
{
    if (&src != this)
        VariantCopy(this, &src);
    return *this;
}

COleVariant& COleVariant::operator=(COleVariant&& src) noexcept
{
    if (&src != this) {
        // The old value must be released before its fields are overwritten, or it would leak.
        VariantClear(this);
        static_cast<VARIANT&>(*this) = static_cast<VARIANT&>(src);
        VariantInit(&src);
    }
    return *this;
}

bool COleVariant::operator==(const VARIANT& other) const
{
    if (vt != other.vt)
        return false;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR:
        // Lengths are compared in bytes, so embedded nulls count. A null BSTR has length 0 and
        // equals an empty one; the u"" literals keep null pointers out of memcmp.
        return SysStringByteLen(bstrVal) == SysStringByteLen(other.bstrVal) &&
               std::memcmp(bstrVal ? bstrVal : u"", other.bstrVal ? other.bstrVal : u"", SysStringByteLen(bstrVal)) == 0;
    case VT_BOOL:
        // Any nonzero value is true here, so 1 equals VARIANT_TRUE (-1).
        return (boolVal != 0) == (other.boolVal != 0);
    case VT_R8:
    case VT_DATE:
        return dblVal == other.dblVal;
    case VT_R4:
        return fltVal == other.fltVal;
    case VT_I8:
    case VT_UI8:
        return llVal == other.llVal;
    case VT_I2:
    case VT_UI2:
        return iVal == other.iVal;
    case VT_I1:
    case VT_UI1:
        return bVal == other.bVal;
    default:
        if ((vt & (VT_ARRAY | VT_BYREF)) || vt == VT_DISPATCH || vt == VT_UNKNOWN)
            return byref == other.byref;  // the same object, not equal contents
        // VT_I4 and VT_ERROR arrive here, as lVal and scode share the same 32 bits.
        return lVal == other.lVal;
    }
}

VARIANT COleVariant::Detach()
{
    VARIANT out = *this;
    VariantInit(this);
    return out;
}

void COleVariant::Attach(VARIANT& varSrc)
{
    VariantClear(this);
    static_cast<VARIANT&>(*this) = varSrc;
    VariantInit(&varSrc);
}

HRESULT COleVariant::ChangeType(VARTYPE vartype, const VARIANT* pSrc)
{
    return VariantChangeType(this, pSrc ? pSrc : this, 0, vartype);
}

CString COleVariant::ToString() const
{
    VARIANT text;
    VariantInit(&text);
    // Converting into a local variant leaves this object unchanged; the local BSTR is freed once
    // its text has been copied out.
    if (FAILED(VariantChangeType(&text, this, 0, VT_BSTR)))
        return CString();
    CString result(tidemark::com::BstrToUtf8(text.bstrVal).c_str());
    VariantClear(&text);
    return result;
}
