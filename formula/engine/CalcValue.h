#pragma once
// Runtime values of the formula engine: the series element CalcValue, its
// attachment CalcExtra, and the two host hooks through which every series,
// attachment and attachment text is allocated and released. Both deliverables
// free what the other made, so nothing here uses the ordinary allocator for
// those blocks; the hooks decide.

#include <cstdint>

class CString;
struct CalcExtra;
struct CalcValue;

// The engine's mark of a missing number: 2147483647 as a double, compared
// exactly. Truncated to a 32-bit integer it is 2147483647 as well.
inline constexpr int32_t kInvalidInt = 2147483647;
inline constexpr double kInvalidValue = 2147483647.0;
// Returned by an evaluation whose value is the series held in its result record.
inline constexpr double kSeriesMarker = 1610612735.0;
// Returned by the finance and real-time getters when there is no value; not invalid.
inline constexpr double kNoValue = -2147483648.0;

inline bool IsInvalid(double v) { return v == kInvalidValue; }

// Kinds of the host hooks: what is allocated or released.
inline constexpr uint32_t kAllocBytes = 0;        // zeroed bytes; argument = size
inline constexpr uint32_t kAllocBlock256 = 1;     // 256-byte block appended to the pointer array given
inline constexpr uint32_t kAllocListRecord = 2;   // list record appended to the pointer array given
inline constexpr uint32_t kAllocCalcExtra = 3;    // CalcExtra, deep copy of the source given (or zero)
inline constexpr uint32_t kAllocCalcValues = 4;   // array of invalid CalcValue; argument = count
inline constexpr uint32_t kAllocEmptyString = 5;  // new empty CString
inline constexpr uint32_t kAllocStringCopy = 6;   // new CString copied from the CString given

// argument: a count or size, or the address of a source object (kinds 1, 2, 3, 6).
using HostAllocFn = void* (*)(intptr_t argument, uint32_t kind);
using HostFreeFn = void (*)(void* block, uint32_t kind);

// The two process-wide hook pointers of this copy of the engine. Absent until
// the host (or the library's own set-up) installs them; every caller tests them.
HostAllocFn GetHostAlloc();
HostFreeFn GetHostFree();
void SetHostHooks(HostAllocFn alloc, HostFreeFn free);

// Convenience wrappers: nothing happens (and nullptr results) without a hook.
// Series arrays (kind 4) the engine releases are kept for this thread's next
// request of the same length (a bounded pool); each kept array goes back
// through the release hook of the pair that made it.
void* HostAlloc(intptr_t argument, uint32_t kind);
// A series array of count elements whose values the caller writes, every
// one of them, with WriteValue or WriteValues: a kept array comes back as it
// was released, neither filled nor looked through, and the writes give back
// the attachments its elements may still carry, in the same pass over the
// memory (a fresh array from the hook is filled, as the hook makes it).
CalcValue* HostAllocSeriesToWrite(int32_t count);
void HostFree(void* block, uint32_t kind);
// Releases the arrays this thread keeps through their hooks.
void FlushSeriesPool();

// Both records are packed (the pointer right behind the double) because the
// host's hook pair makes, copies and frees them too (core/HostAlloc.h).
#pragma pack(push, 1)

// The operand and series element: a number and the attachment it owns.
// Assignment copies the value and the pointer bitwise, as the engine copies
// series elements; CopyWithExtra is the deep copy.
struct CalcValue {
    double value = kInvalidValue;
    CalcExtra* extra = nullptr;

    CalcValue() = default;
    constexpr CalcValue(double v) : value(v) {}

    // Gives the attachment back to the host (kind 3) and forgets it; the
    // pointer is cleared even when no release hook is installed.
    void Release();
    // Copies the value and a deep copy of the source's attachment.
    void CopyWithExtra(const CalcValue* source);
    // Frees the attachment; then, when the allocation hook is installed and a
    // source is given or force is set, attaches a deep copy of the source (a
    // fresh all-zero record without one). Returns the attachment.
    CalcExtra* ResetExtra(const CalcExtra* source, bool force);
    bool IsValid() const { return value != kInvalidValue; }

    static CalcValue Add(const CalcValue& a, const CalcValue& b) { return a.value + b.value; }
    static CalcValue Add(const CalcValue& v, double x) { return v.value + x; }
    static CalcValue Add(double x, const CalcValue& v) { return x + v.value; }
    static CalcValue Sub(const CalcValue& a, const CalcValue& b) { return a.value - b.value; }
    static CalcValue Sub(const CalcValue& v, double x) { return v.value - x; }
    static CalcValue Sub(double x, const CalcValue& v) { return x - v.value; }
    static CalcValue Mul(const CalcValue& a, const CalcValue& b) { return a.value * b.value; }
    static CalcValue Mul(const CalcValue& v, double x) { return v.value * x; }
    static CalcValue Mul(double x, const CalcValue& v) { return x * v.value; }
    static CalcValue Mul(const CalcValue& v, int32_t n) { return v.value * static_cast<double>(n); }
    static CalcValue Mul(int32_t n, const CalcValue& v) { return static_cast<double>(n) * v.value; }
    static CalcValue Div(const CalcValue& a, const CalcValue& b) { return a.value / b.value; }
    static CalcValue Div(const CalcValue& v, double x) { return v.value / x; }
    static CalcValue Div(double x, const CalcValue& v) { return x / v.value; }
    static CalcValue Div(const CalcValue& v, int32_t n) { return v.value / static_cast<double>(n); }

    static bool IsNonZero(const CalcValue& v) { return v.value != 0.0; }
    static bool IsBelow(const CalcValue& v, int32_t n) { return v.value < static_cast<double>(n); }
    static bool IsAtMost(const CalcValue& v, int32_t n) { return v.value <= static_cast<double>(n); }
};
// The attachment of one element: a drawing instruction or a text.
struct CalcExtra {
    uint8_t kind = 0;
    uint8_t param1 = 0;
    uint8_t param2 = 0;
    uint8_t param3 = 0;
    double value = 0.0;
    CString* text = nullptr;      // host kind 6
    int32_t count = 0;            // elements in values
    CalcValue* values = nullptr;  // host kind 4

    void Clear();
    // Releases text and values through the host; each pointer is kept when no
    // release hook is installed. The record itself stays.
    void Release();
    void FreeValues();
    // Replaces the text by a host-allocated copy of text (absent: no text).
    CString* SetText(const CString* text);
    CString* SetText(const char* text);
    void CopyFrom(const CalcExtra* source);
};

#pragma pack(pop)
static_assert(sizeof(CalcValue) == 8 + sizeof(void*), "a series element is a double and one pointer");
static_assert(sizeof(CalcExtra) == 16 + 2 * sizeof(void*), "packed attachment record");

// Element operations on the stored doubles; none tests for the invalid value.
inline bool equals(const CalcValue& a, const CalcValue& b) { return a.value == b.value; }
inline bool equals(const CalcValue& v, double x) { return v.value == x; }
inline bool equals(double x, const CalcValue& v) { return v.value == x; }
inline bool equals(const CalcValue& v, int32_t n) { return v.value == static_cast<double>(n); }
inline bool notEquals(const CalcValue& v, double x) { return v.value != x; }
inline bool notEquals(double x, const CalcValue& v) { return v.value != x; }
inline bool less(const CalcValue& a, const CalcValue& b) { return a.value < b.value; }
inline bool less(double x, const CalcValue& v) { return x < v.value; }
inline bool less(const CalcValue& v, double x) { return v.value < x; }
inline bool greater(const CalcValue& a, const CalcValue& b) { return a.value > b.value; }
inline bool greater(double x, const CalcValue& v) { return x > v.value; }
inline bool greater(const CalcValue& v, double x) { return v.value > x; }
inline bool lessInt(const CalcValue& v, int32_t n) { return static_cast<double>(n) < v.value; }
inline bool lessOrEqual(const CalcValue& v, double x) { return v.value <= x; }
inline bool greaterOrEqual(const CalcValue& a, const CalcValue& b) { return a.value >= b.value; }
inline bool greaterOrEqual(const CalcValue& v, double x) { return v.value >= x; }
inline bool isZero(const CalcValue& v) { return v.value == 0.0; }
inline bool either(double x, const CalcValue& v) { return x != 0.0 || v.value != 0.0; }
inline bool both(double x, const CalcValue& v) { return x != 0.0 && v.value != 0.0; }

// Sets the value of the first count elements to fill.value (extras untouched),
// then releases fill's own attachment.
void FillValues(CalcValue* elements, int32_t count, CalcValue fill);

// The writes into an array sized to write: the value, the element's
// attachment (if any) given back.
inline void WriteValue(CalcValue& element, double v)
{
    if (element.extra) [[unlikely]]
        element.Release();
    element.value = v;
}
void WriteValues(CalcValue* elements, int64_t count, double v);
// Every element's attachment released, the values left: a loop that then
// writes plain values keeps no call in its way.
void ReleaseAttachments(CalcValue* elements, int64_t count);
// Element i takes values[i]: a block of values worked out side by side.
void WriteValues(CalcValue* elements, const double* values, int64_t count);

// A value array in the kind-4 block layout (eight header bytes, the element
// count in the 32-bit word directly before the first element), made and freed
// without the hooks: for arrays the engine keeps to itself (the data source's
// series cache). Element attachments are released through the hooks.
CalcValue* NewCalcValueArray(int32_t count);   // nullptr for count < 1
void DeleteCalcValueArray(CalcValue* first);
// The count word of an array of the kind-4 layout (0 for nullptr).
int32_t CalcValueArrayCount(const CalcValue* first);
