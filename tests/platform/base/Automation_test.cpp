/*
 * Exercises the BSTR, VARIANT and SAFEARRAY functions together with the wrappers _bstr_t and
 * COleVariant, mostly to settle who owns a string or array after each call. Strings and arrays
 * made by raw calls are freed by hand in the tests, while the wrappers release what they hold.
 * ASSERT is used where the next lines would otherwise follow a null pointer or read the wrong
 * member of a variant.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/BStr.h"
#include "platform/base/Com.h"
#include "platform/base/OleVariant.h"

namespace {

TEST(Bstr, KeepsItsLengthAndTextWithEmbeddedZeros)
{
    // The zero at index 2 would stop a scan for the terminator, so the length 4 has to come from
    // the stored count. Four units of two bytes make 8.
    const OLECHAR text[] = {u'行', u'情', 0, u'A'};
    BSTR b = SysAllocStringLen(text, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 4u);
    EXPECT_EQ(SysStringByteLen(b), 8u);
    EXPECT_EQ(b[3], u'A');
    EXPECT_EQ(b[4], 0) << "terminated after its length";
    SysFreeString(b);

    // Bytes as they are: an odd count still ends in a whole terminator.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    // Five bytes are compared: three of text and a two-byte terminator that starts at the odd
    // offset 3.
    EXPECT_EQ(std::memcmp(bytes, "abc\0\0", 5), 0);
    SysFreeString(bytes);

    EXPECT_EQ(SysStringLen(nullptr), 0u) << "a null BSTR is the empty text";
    SysFreeString(nullptr);
}

TEST(Bstr, WrapperConvertsSharesAndHandsOver)
{
    _bstr_t code("浦发银行");
    // The length counts UTF-16 units, so four characters give 4 although their UTF-8 form takes 12
    // bytes.
    EXPECT_EQ(code.length(), 4u);
    EXPECT_STREQ(static_cast<const char*>(code), "浦发银行");
    _bstr_t copy = code;
    EXPECT_EQ(copy.GetBSTR(), code.GetBSTR()) << "copies share one string";
    EXPECT_TRUE(copy == _bstr_t(u"浦发银行"));
    const _bstr_t joined = code + _bstr_t(" 600000");
    EXPECT_STREQ(static_cast<const char*>(joined), "浦发银行 600000");

    // The variable code still refers to this string. Handing over the shared pointer would leave
    // it with freed text after SysFreeString(taken).
    BSTR taken = copy.Detach();
    EXPECT_NE(taken, code.GetBSTR()) << "a shared string is handed over as a copy";
    EXPECT_TRUE(!copy);
    EXPECT_STREQ(static_cast<const char*>(code), "浦发银行") << "the other holder keeps its string";
    SysFreeString(taken);

    // GetAddress exposes the wrapper's own pointer to be filled like an out parameter. The wrapper
    // then owns the new string, so it is not freed here.
    _bstr_t out;
    *out.GetAddress() = tidemark::com::AllocBstr("out");
    EXPECT_STREQ(static_cast<const char*>(out), "out");
    EXPECT_STREQ(static_cast<const char*>(_bstr_t()), "") << "a null string reads as empty";
}

TEST(Variant, ChangeTypeConvertsOrRefuses)
{
    struct Case {
        const char* name;
        COleVariant from;
        VARTYPE to;
        HRESULT hr;
        std::string text;  // the result read back as text
    };
    // 70000 is above 32767, the largest 16-bit value, and 2.5 would lose its fraction, so both
    // count as overflow and not as a wrong type. Any nonzero number is true, hence -3 reads back
    // as True. The text of a failing row is not compared.
    const Case cases[] = {
        {"text to number", COleVariant("42"), VT_I4, S_OK, "42"},
        {"text with a fraction", COleVariant("1.5"), VT_R8, S_OK, "1.5"},
        {"text that is no number", COleVariant("abc"), VT_I4, DISP_E_TYPEMISMATCH, ""},
        {"number too large for 16 bits", COleVariant(70000L), VT_I2, DISP_E_OVERFLOW, ""},
        {"fraction into an integer", COleVariant(2.5), VT_I4, DISP_E_OVERFLOW, ""},
        {"Boolean to text", COleVariant(1L, VT_BOOL), VT_BSTR, S_OK, "True"},
        {"text to Boolean", COleVariant("false"), VT_BOOL, S_OK, "False"},
        {"number to Boolean", COleVariant(-3L), VT_BOOL, S_OK, "True"},
        {"empty to text", COleVariant(), VT_BSTR, S_OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The conversion works in place, so it runs on a copy and c.from stays available for the
        // comparison after a failure.
        COleVariant value(c.from);
        EXPECT_EQ(value.ChangeType(c.to), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(value.vt, c.to);
            EXPECT_EQ(std::string(value.ToString()), c.text);
        } else {
            EXPECT_TRUE(value == c.from) << "a failed conversion leaves the value";
        }
    }
}

TEST(Variant, CopiesAreDeepAndByReferenceValuesAreFollowed)
{
    COleVariant text("成交量");
    COleVariant copy(text);
    ASSERT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, text.bstrVal) << "its own string";
    EXPECT_TRUE(copy == text);
    text.Clear();
    EXPECT_EQ(std::string(copy.ToString()), "成交量") << "the copy outlives the original";

    // A variant passed by reference, as events pass them.
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_I4;
    inner.lVal = 600000;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &inner;
    COleVariant plain;
    // The variant ref holds only a pointer to inner. VariantCopyInd follows it, so plain gets the
    // number itself and its type has no VT_BYREF flag.
    ASSERT_EQ(VariantCopyInd(&plain, &ref), S_OK);
    EXPECT_EQ(plain.vt, VT_I4);
    EXPECT_EQ(plain.lVal, 600000);
    EXPECT_EQ(VariantClear(&ref), S_OK) << "a reference owns nothing";
    EXPECT_EQ(inner.lVal, 600000);
}

TEST(SafeArray, BoundsElementsAndCopies)
{
    // Posted data: bytes in a one-dimensional array.
    const char post[] = "code=600000&qty=100";
    // The size without the closing zero is 19 bytes, which gives the bounds 0 to 18; that is why
    // the upper bound below is sizeof post - 2.
    COleVariant bytes(post, sizeof post - 1);
    ASSERT_EQ(bytes.vt, VT_ARRAY | VT_UI1);
    LONG low = -1;
    LONG high = -1;
    EXPECT_EQ(SafeArrayGetLBound(bytes.parray, 1, &low), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(bytes.parray, 1, &high), S_OK);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, static_cast<LONG>(sizeof post - 2));
    // Dimensions are numbered from 1, and this array has just one.
    EXPECT_EQ(SafeArrayGetUBound(bytes.parray, 2, &high), DISP_E_BADINDEX);
    void* data = nullptr;
    // Access locks the array until the matching SafeArrayUnaccessData. The pair must be closed
    // before the variant goes out of scope, since a locked array cannot be destroyed.
    ASSERT_EQ(SafeArrayAccessData(bytes.parray, &data), S_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(data), sizeof post - 1), post);
    EXPECT_EQ(SafeArrayDestroy(bytes.parray), DISP_E_ARRAYISLOCKED) << "not while its data is in use";
    SafeArrayUnaccessData(bytes.parray);

    // Strings are copied in and out; a copy of the array owns its own.
    SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 1, 2);
    ASSERT_NE(names, nullptr);
    _bstr_t first("沪市");
    LONG at = 1;
    // For VT_BSTR the string pointer itself is passed, not its address. The array stores a copy,
    // so first keeps its own string.
    EXPECT_EQ(SafeArrayPutElement(names, &at, first.GetBSTR()), S_OK);
    at = 3;
    EXPECT_EQ(SafeArrayPutElement(names, &at, first.GetBSTR()), DISP_E_BADINDEX);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(names, &copy), S_OK);
    // The source is destroyed before the copy is read, so a string shared between the two would
    // already be gone.
    EXPECT_EQ(SafeArrayDestroy(names), S_OK);
    BSTR out = nullptr;
    at = 1;
    // The element comes out as a new string that the caller must free.
    ASSERT_EQ(SafeArrayGetElement(copy, &at, &out), S_OK);
    EXPECT_EQ(tidemark::com::BstrToUtf8(out), "沪市");
    SysFreeString(out);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(copy, &vt), S_OK);
    EXPECT_EQ(vt, VT_BSTR);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    // Two dimensions: indices first dimension first.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
    SAFEARRAY* grid = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(grid, nullptr);
    LONG cell[2] = {1, 12};
    LONG value = 77;
    EXPECT_EQ(SafeArrayPutElement(grid, cell, &value), S_OK);
    // Cell {1, 12} lies at (12 - 10) * 2 + (1 - 0) = 5, where the factor 2 is the size of the
    // first dimension.
    EXPECT_EQ(static_cast<LONG*>(grid->pvData)[2 * 2 + 1], 77) << "the first index runs fastest";
    EXPECT_EQ(SafeArrayGetUBound(grid, 2, &high), S_OK);
    EXPECT_EQ(high, 12);
    EXPECT_EQ(SafeArrayDestroy(grid), S_OK);
}

}  // namespace
