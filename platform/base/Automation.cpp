// BSTR, VARIANT and SAFEARRAY of Com.h.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>
#include <cstdio>
#include <cstddef>

#include "platform/base/Com.h"

namespace {

// A BSTR's block: a 32-bit byte length, the text, two zero bytes.
constexpr size_t kPrefix = sizeof(uint32_t);

// Makes the one block behind a BSTR and returns a pointer past its length prefix, so the text can
// be read as a plain wide string. The length counts bytes and leaves out the terminator: two
// 2-byte characters store 4 and take 4 + 4 + 2 = 10 bytes. With null data the text is zeroed, for
// callers that fill it in later. Returns null when memory runs out.
BSTR AllocBytes(const void* data, UINT bytes)
{
    auto* block = static_cast<char*>(std::malloc(kPrefix + size_t{bytes} + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const uint32_t length = bytes;
    std::memcpy(block, &length, kPrefix);
    if (data)
        std::memcpy(block + kPrefix, data, bytes);
    else
        std::memset(block + kPrefix, 0, bytes);
    std::memset(block + kPrefix + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + kPrefix);
}

// Steps back from the text to the start of the malloc block, which is the address that free needs
// and where the length is stored. Valid only for a non-null pointer that came from AllocBytes.
char* BlockOf(BSTR bstr) { return reinterpret_cast<char*>(bstr) - kPrefix; }

// Bytes that one element takes in an array or behind a by-reference variant. Zero marks a type
// that neither can hold, and callers must test for it before they allocate or copy.
size_t ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
        return 8;
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// The flag tells the array functions what the elements own. Zero means plain values that can be
// copied as bytes and need no release.
USHORT FeaturesOf(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR:
        return FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_VARIANT;
    default:
        return 0;
    }
}

// The product of the bounds of all dimensions, so one dimension with no elements makes the whole
// array empty.
size_t ElementCount(const SAFEARRAY* psa)
{
    size_t count = 1;
    for (USHORT i = 0; i < psa->cDims; ++i)
        count *= psa->rgsabound[i].cElements;
    return count;
}

// Releases what the elements own, leaving them zero.
void ClearElements(SAFEARRAY* psa)
{
    // The feature flags, not the stored element type, choose how the elements are released. Slots
    // that were never filled are still zero from SafeArrayCreate, and each branch accepts that as
    // nothing to release.
    const size_t count = ElementCount(psa);
    if (psa->fFeatures & FADF_BSTR) {
        auto* items = static_cast<BSTR*>(psa->pvData);
        for (size_t i = 0; i < count; ++i) {
            SysFreeString(items[i]);
            items[i] = nullptr;
        }
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* items = static_cast<IUnknown**>(psa->pvData);
        for (size_t i = 0; i < count; ++i)
            if (items[i]) {
                items[i]->Release();
                items[i] = nullptr;
            }
    } else if (psa->fFeatures & FADF_VARIANT) {
        auto* items = static_cast<VARIANT*>(psa->pvData);
        for (size_t i = 0; i < count; ++i)
            VariantClear(&items[i]);
    }
}

// The element's offset for indices given first dimension first (the bounds
// are stored last dimension first). The first dimension runs fastest.
bool ElementOffset(const SAFEARRAY* psa, const LONG* indices, size_t& offset)
{
    // Worked example: a 3 by 4 array with lower bounds 0 and indices {2, 1}. The loop takes the
    // last dimension first, so index becomes 1, then 1 * 3 + 2 = 5. With 4-byte elements the
    // offset is 20.
    size_t index = 0;
    for (int d = psa->cDims - 1; d >= 0; --d) {
        const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - 1 - d];
        // Widened to 64 bits before subtracting, because the distance between two LONG values can
        // exceed the range of a LONG.
        const int64_t at = int64_t{indices[d]} - bound.lLbound;
        if (at < 0 || at >= int64_t{bound.cElements})
            return false;
        index = index * bound.cElements + static_cast<size_t>(at);
    }
    offset = index * psa->cbElements;
    return true;
}

// Reads the 16-bit slot directly in front of the header, which SafeArrayCreate fills. A header
// allocated in another way has no such slot, so it must not be passed here.
VARTYPE ArrayType(const SAFEARRAY* psa)
{
    // The element type travels in the reserved feature bits' place: the
    // low byte of fFeatures is free here, so it is kept beside the array.
    return static_cast<VARTYPE>(reinterpret_cast<const uint16_t*>(psa)[-1]);
}

bool ParseNumber(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    // strtod reports a value out of range only through errno, so errno is cleared first and tested
    // at the end.
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // Blanks after the number are accepted and other trailing text is not: "12 " gives 12, "12x"
    // fails.
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    return errno == 0 && end && *end == '\0';
}

// The common step of the conversions: every source type that can be converted becomes a double
// first. An empty variant counts as 0 and true as -1, the value of VARIANT_TRUE. False means the
// type or the text has no numeric meaning. 64-bit integers beyond 2^53 may lose their low digits
// here.
bool NumberOf(const VARIANT& v, double& out)
{
    switch (v.vt) {
    case VT_EMPTY: out = 0; return true;
    case VT_I1: out = v.cVal; return true;
    case VT_UI1: out = v.bVal; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_UI2: out = v.uiVal; return true;
    case VT_I4: out = v.lVal; return true;
    case VT_UI4: out = v.ulVal; return true;
    case VT_INT: out = v.intVal; return true;
    case VT_UINT: out = v.uintVal; return true;
    case VT_I8: out = static_cast<double>(v.llVal); return true;
    case VT_UI8: out = static_cast<double>(v.ullVal); return true;
    case VT_R4: out = v.fltVal; return true;
    case VT_R8:
    case VT_DATE: out = v.dblVal; return true;
    case VT_BOOL: out = v.boolVal ? -1 : 0; return true;
    case VT_BSTR: {
        const std::string text = tidemark::com::BstrToUtf8(v.bstrVal);
        if (text == "true" || text == "True" || text == "TRUE") {
            out = -1;
            return true;
        }
        if (text == "false" || text == "False" || text == "FALSE") {
            out = 0;
            return true;
        }
        return ParseNumber(text, out);
    }
    default:
        return false;
    }
}

std::string TextOf(double value)
{
    // Whole numbers below 1e15 are printed as integers, so 3.0 gives "3". Larger values and
    // fractions use up to 15 significant digits: 0.1 gives "0.1" and 1e15 gives "1e+15".
    if (std::nearbyint(value) == value && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// True when the value is whole and within the range of T, tested before the cast because casting a
// double that is out of range is undefined. Fractions are refused rather than rounded: 2.5 does
// not fit, and 300 does not fit a uint8_t.
template <typename T>
bool Fits(double value)
{
    return std::nearbyint(value) == value && value >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
           value <= static_cast<double>(std::numeric_limits<T>::max());
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz)
{
    if (!psz)
        return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(tidemark::com::WideView(psz).size()));
}

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) { return AllocBytes(pch, cch * sizeof(OLECHAR)); }

// Copies by bytes, so embedded zeros and odd lengths survive, which is why the variant and array
// code duplicates strings with it. Three bytes store the length 3, while SysStringLen then reports
// 3 / 2 = 1 character.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len)
{
    // An odd byte count still ends in a whole zero terminator.
    BSTR result = AllocBytes(psz, len);
    if (result)
        reinterpret_cast<char*>(result)[len] = 0;
    return result;
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz)
{
    if (!pbstr)
        return FALSE;
    // The new string is made before the old one is freed. The source may therefore lie inside the
    // old string, and a failed allocation leaves the caller's string as it was. A null source ends
    // with a null string and TRUE.
    BSTR fresh = SysAllocString(psz);
    if (psz && !fresh)
        return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

void SysFreeString(BSTR bstr)
{
    if (bstr)
        std::free(BlockOf(bstr));
}

UINT SysStringByteLen(BSTR bstr)
{
    if (!bstr)
        return 0;
    uint32_t length = 0;
    // Reads the stored prefix instead of searching for a terminator, so text with embedded zeros
    // reports its full length.
    std::memcpy(&length, BlockOf(bstr), kPrefix);
    return length;
}

UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

// Overwrites without releasing anything. It is for fresh storage or for a variant whose content
// has been moved elsewhere; use VariantClear on one that still owns something.
void VariantInit(VARIANTARG* pvarg)
{
    if (!pvarg)
        return;
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

// Releases what the variant owns and leaves it empty, so clearing it twice is harmless. A
// by-reference variant owns nothing, and its target is left alone.
HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    if (!(pvarg->vt & VT_BYREF)) {
        // Tested before the switch because an array's type carries VT_ARRAY together with the
        // element type and would match none of the cases.
        if (pvarg->vt & VT_ARRAY) {
            SafeArrayDestroy(pvarg->parray);
        } else {
            switch (pvarg->vt) {
            case VT_BSTR:
                SysFreeString(pvarg->bstrVal);
                break;
            case VT_UNKNOWN:
            case VT_DISPATCH:
                if (pvarg->punkVal)
                    pvarg->punkVal->Release();
                break;
            default:
                break;
            }
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    // Starts as a bitwise copy, then replaces or references whatever the source owns. The
    // destination is untouched until this has succeeded, so a failure leaves its old value in
    // place.
    VARIANT copy = *pvargSrc;
    if (!(copy.vt & VT_BYREF)) {
        if (copy.vt & VT_ARRAY) {
            copy.parray = nullptr;
            if (pvargSrc->parray) {
                const HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
                if (FAILED(hr))
                    return hr;
            }
        } else if (copy.vt == VT_BSTR && copy.bstrVal) {
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal),
                                                 SysStringByteLen(pvargSrc->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal) {
            copy.punkVal->AddRef();
        }
    }
    // Cleared only now, because releasing the old content earlier could destroy a source that
    // lives inside it, such as an element of an array the destination holds.
    VariantClear(pvargDest);
    *pvargDest = copy;
    return S_OK;
}

// Like VariantCopy, but follows references, so the result holds a value of its own and does not
// depend on the storage referred to.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc)
{
    if (!pvargSrc || !pvarDest)
        return E_INVALIDARG;
    if (!(pvargSrc->vt & VT_BYREF))
        return VariantCopy(pvarDest, pvargSrc);
    const VARTYPE vt = pvargSrc->vt & ~VT_BYREF;
    if (!pvargSrc->byref)
        return E_INVALIDARG;
    // A reference to another variant is followed by recursion, since that variant may itself hold
    // a reference.
    if (vt == VT_VARIANT)
        return VariantCopyInd(pvarDest, pvargSrc->pvarVal);
    VARIANT value;
    VariantInit(&value);
    value.vt = vt;
    if (vt & VT_ARRAY) {
        value.parray = *pvargSrc->pparray;
    } else {
        const size_t size = ElementSize(vt);
        if (size == 0)
            return DISP_E_BADVARTYPE;
        // The value members share one address in the union, so copying size bytes there fills
        // whichever member the type uses.
        std::memcpy(&value.llVal, pvargSrc->byref, size);
    }
    return VariantCopy(pvarDest, &value);  // `value` borrows: VariantCopy duplicates
}

// Works on a private copy of the source and stores the result last. Source and destination may
// therefore be the same variant, and a failed conversion leaves the destination unchanged.
HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT, VARTYPE vt)
{
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    VARIANT source;
    VariantInit(&source);
    HRESULT hr = VariantCopyInd(&source, pvarSrc);
    if (FAILED(hr))
        return hr;
    VARIANT result;
    VariantInit(&result);
    result.vt = vt;
    double number = 0;
    // Same type already: ownership moves to the result, and source is emptied so that the clear
    // below does not release it.
    if (source.vt == vt) {
        result = source;
        VariantInit(&source);
    } else if (vt == VT_BSTR) {
        if (source.vt == VT_BOOL)
            result.bstrVal = tidemark::com::AllocBstr(source.boolVal ? "True" : "False");
        else if (source.vt == VT_EMPTY)
            result.bstrVal = tidemark::com::AllocBstr("");
        else if (NumberOf(source, number))
            result.bstrVal = tidemark::com::AllocBstr(TextOf(number));
        else
            hr = DISP_E_TYPEMISMATCH;
    } else if (!NumberOf(source, number)) {
        hr = DISP_E_TYPEMISMATCH;
    } else {
        // Numbers are range-checked, never cut to size. The text "300" asked for as VT_UI1 gives
        // DISP_E_OVERFLOW, and so does "2.5" asked for as VT_I4. A true VT_BOOL arrives as -1, so
        // it becomes -1 in VT_I4 but overflows the unsigned types.
        switch (vt) {
        case VT_BOOL: result.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_R8: result.dblVal = number; break;
        case VT_R4: result.fltVal = static_cast<float>(number); break;
        case VT_I1: hr = Fits<int8_t>(number) ? (result.cVal = static_cast<CHAR>(number), S_OK) : DISP_E_OVERFLOW; break;
        case VT_UI1: hr = Fits<uint8_t>(number) ? (result.bVal = static_cast<BYTE>(number), S_OK) : DISP_E_OVERFLOW; break;
        case VT_I2: hr = Fits<int16_t>(number) ? (result.iVal = static_cast<SHORT>(number), S_OK) : DISP_E_OVERFLOW; break;
        case VT_UI2: hr = Fits<uint16_t>(number) ? (result.uiVal = static_cast<USHORT>(number), S_OK) : DISP_E_OVERFLOW; break;
        case VT_I4:
        case VT_INT: hr = Fits<int32_t>(number) ? (result.lVal = static_cast<LONG>(number), S_OK) : DISP_E_OVERFLOW; break;
        case VT_UI4:
        case VT_UINT: hr = Fits<uint32_t>(number) ? (result.ulVal = static_cast<ULONG>(number), S_OK) : DISP_E_OVERFLOW; break;
        case VT_I8: hr = Fits<int64_t>(number) ? (result.llVal = static_cast<LONGLONG>(number), S_OK) : DISP_E_OVERFLOW; break;
        default: hr = DISP_E_TYPEMISMATCH; break;
        }
    }
    VariantClear(&source);
    if (FAILED(hr))
        return hr;
    if (vt == VT_BSTR && !result.bstrVal)
        return E_OUTOFMEMORY;
    VariantClear(pvargDest);
    *pvargDest = result;
    return S_OK;
}

// The array's header is allocated with a 16-bit slot in front of it that
// keeps the element type (SafeArrayGetVartype).
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound)
{
    const size_t size = ElementSize(vt);
    if (cDims == 0 || cDims > 64 || !rgsabound || size == 0)
        return nullptr;
    const size_t headerBytes = offsetof(SAFEARRAY, rgsabound) + sizeof(SAFEARRAYBOUND) * cDims;
    // A full alignment unit in front keeps the header correctly aligned. Only its last two bytes,
    // the slot for the element type, are used. SafeArrayDestroy steps back by the same amount, so
    // the two must change together.
    constexpr size_t kFront = alignof(std::max_align_t);
    auto* raw = static_cast<char*>(std::calloc(1, kFront + headerBytes));
    if (!raw)
        return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(raw + kFront);
    reinterpret_cast<uint16_t*>(psa)[-1] = vt;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = FeaturesOf(vt);
    psa->cbElements = static_cast<ULONG>(size);
    // The caller gives the bounds first dimension first; they are kept last first.
    for (UINT i = 0; i < cDims; ++i)
        psa->rgsabound[cDims - 1 - i] = rgsabound[i];
    const size_t count = ElementCount(psa);
    // Zeroed memory gives every element a valid start: null strings, null interfaces, empty
    // variants. An empty array still gets room for one element, so null can only mean that the
    // allocation failed.
    psa->pvData = std::calloc(count == 0 ? 1 : count, size);
    if (!psa->pvData) {
        std::free(raw);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    // A locked array may still have callers holding its data pointer, so it is refused and stays
    // intact. A null array counts as already destroyed.
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    ClearElements(psa);
    std::free(psa->pvData);
    std::free(reinterpret_cast<char*>(psa) - alignof(std::max_align_t));
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut)
{
    if (!ppsaOut)
        return E_POINTER;
    *ppsaOut = nullptr;
    if (!psa)
        return S_OK;
    // The stored bounds are turned back to first dimension first, the order SafeArrayCreate
    // expects. Passing them as stored would swap the dimensions of the copy.
    std::vector<SAFEARRAYBOUND> bounds(psa->cDims);
    for (USHORT i = 0; i < psa->cDims; ++i)
        bounds[i] = psa->rgsabound[psa->cDims - 1 - i];
    SAFEARRAY* copy = SafeArrayCreate(ArrayType(psa), psa->cDims, bounds.data());
    if (!copy)
        return E_OUTOFMEMORY;
    const size_t count = ElementCount(psa);
    // The copy is deep: strings and variants are duplicated one by one, while interfaces are
    // copied as pointers and then referenced once more. The copy starts with no locks, whatever
    // the source's count.
    if (psa->fFeatures & FADF_BSTR) {
        auto* from = static_cast<BSTR*>(psa->pvData);
        auto* to = static_cast<BSTR*>(copy->pvData);
        for (size_t i = 0; i < count; ++i)
            if (from[i])
                to[i] = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(from[i]), SysStringByteLen(from[i]));
    } else if (psa->fFeatures & FADF_VARIANT) {
        auto* from = static_cast<VARIANT*>(psa->pvData);
        auto* to = static_cast<VARIANT*>(copy->pvData);
        for (size_t i = 0; i < count; ++i)
            VariantCopy(&to[i], &from[i]);
    } else {
        std::memcpy(copy->pvData, psa->pvData, count * psa->cbElements);
        if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            auto* items = static_cast<IUnknown**>(copy->pvData);
            for (size_t i = 0; i < count; ++i)
                if (items[i])
                    items[i]->AddRef();
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt)
{
    if (!psa || !pvt)
        return E_INVALIDARG;
    *pvt = ArrayType(psa);
    return S_OK;
}

namespace {

// The upper or lower bound of dimension nDim (1 is the leftmost).
HRESULT GetBound(SAFEARRAY* psa, UINT nDim, LONG* out, bool upper)
{
    if (!psa || !out)
        return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    // Dimensions count from 1 and the bounds are stored last first, so dimension 1 of 2 is
    // rgsabound[1]. A lower bound of 1 with 5 elements has the upper bound 5. An empty dimension
    // gives lower bound minus one.
    const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - nDim];
    *out = upper ? bound.lLbound + static_cast<LONG>(bound.cElements) - 1 : bound.lLbound;
    return S_OK;
}

}  // namespace

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) { return GetBound(psa, nDim, plUbound, true); }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) { return GetBound(psa, nDim, plLbound, false); }

// Locks are counted, so they nest. Each needs its own SafeArrayUnlock before SafeArrayDestroy will
// accept the array.
HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// Hands out the element storage itself, not a copy, with the first dimension running fastest. The
// lock taken here lasts until SafeArrayUnaccessData.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData)
{
    if (!psa || !ppvData)
        return E_INVALIDARG;
    SafeArrayLock(psa);
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// What pv means depends on the element type. For strings and interfaces it is the BSTR or
// interface pointer itself; for variants and plain values it is the address of the value. The
// array stores its own copy or reference, and the caller keeps what it passed.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    if (!psa || !rgIndices)
        return E_INVALIDARG;
    size_t offset = 0;
    if (!ElementOffset(psa, rgIndices, offset))
        return DISP_E_BADINDEX;
    void* slot = static_cast<char*>(psa->pvData) + offset;
    if (psa->fFeatures & FADF_BSTR) {
        auto source = static_cast<BSTR>(pv);
        // Copied before the old string is freed, so putting an element's own string back into its
        // slot works.
        BSTR copy = source ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source), SysStringByteLen(source)) : nullptr;
        if (source && !copy)
            return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(slot));
        *static_cast<BSTR*>(slot) = copy;
    } else if (psa->fFeatures & FADF_VARIANT) {
        return VariantCopy(static_cast<VARIANT*>(slot), static_cast<VARIANT*>(pv));
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* incoming = static_cast<IUnknown*>(pv);
        // Referenced before the old one is released. If both are the same object, the other order
        // could drop its last reference.
        if (incoming)
            incoming->AddRef();
        if (auto* old = *static_cast<IUnknown**>(slot))
            old->Release();
        *static_cast<IUnknown**>(slot) = incoming;
    } else {
        if (!pv)
            return E_INVALIDARG;
        std::memcpy(slot, pv, psa->cbElements);
    }
    return S_OK;
}

// Here pv is always the address that receives the element. The caller gets its own string, variant
// or reference and must release it.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv)
{
    if (!psa || !rgIndices || !pv)
        return E_INVALIDARG;
    size_t offset = 0;
    if (!ElementOffset(psa, rgIndices, offset))
        return DISP_E_BADINDEX;
    void* slot = static_cast<char*>(psa->pvData) + offset;
    if (psa->fFeatures & FADF_BSTR) {
        BSTR source = *static_cast<BSTR*>(slot);
        *static_cast<BSTR*>(pv) =
            source ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source), SysStringByteLen(source)) : nullptr;
    } else if (psa->fFeatures & FADF_VARIANT) {
        // The receiving variant is treated as raw storage, so whatever it held before is not
        // released.
        VariantInit(static_cast<VARIANT*>(pv));
        return VariantCopy(static_cast<VARIANT*>(pv), static_cast<VARIANT*>(slot));
    } else {
        std::memcpy(pv, slot, psa->cbElements);
        if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH))
            if (auto* item = *static_cast<IUnknown**>(pv))
                item->AddRef();
    }
    return S_OK;
}

namespace tidemark::com {

BSTR AllocBstr(std::string_view utf8)
{
    const std::u16string wide = Utf8ToUtf16(utf8);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string BstrToUtf8(BSTR bstr)
{
    if (!bstr)
        return {};
    return Utf16ToUtf8(std::u16string_view(bstr, SysStringLen(bstr)));
}

// Builds a zero-based VT_UI1 vector that the caller destroys. Size 0 gives a valid array with no
// elements, and null means the allocation failed.
SAFEARRAY* ByteArray(const void* data, size_t size)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
    if (psa && size)
        std::memcpy(psa->pvData, data, size);
    return psa;
}

}  // namespace tidemark::com
