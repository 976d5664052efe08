// Runtime values: the hook contract, attachments, result records and the
// element operations.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "core/HostAlloc.h"
#include "formula/engine/CalcValue.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/ExprResult.h"
#include "platform/base/CString.h"

namespace {

// Exercises the value layer below the formula engine: typed blocks made and freed through a pair
// of host hooks, deep copies of attachments, sizing and borrowing of result series, element
// arithmetic, and the pool that keeps released value arrays for later requests. The hook pair and
// the pool are shared by the whole process, so this fixture installs the default pair before and
// after each test, whatever the test swapped in. Installing another pair also hands the kept
// arrays back through the pair that made them, which the counting tests need for a clean start.
class CalcValueTest : public ::testing::Test {
protected:
    void SetUp() override { SetHostHooks(HostAllocHook, ReleaseTyped); }
    void TearDown() override { SetHostHooks(HostAllocHook, ReleaseTyped); }
};

TEST_F(CalcValueTest, ValueArraysThroughTheHooks)
{
    // For value arrays the first argument is an element count, and a count of 0 or less gives no
    // block.
    EXPECT_EQ(HostAlloc(0, kAllocCalcValues), nullptr);
    EXPECT_EQ(HostAlloc(-5, kAllocCalcValues), nullptr);
    auto* values = static_cast<CalcValue*>(HostAlloc(3, kAllocCalcValues));
    ASSERT_NE(values, nullptr);
    // HostFree is given no length, so the array has to carry its own count for its elements'
    // attachments to be found.
    EXPECT_EQ(CalcValueArrayCount(values), 3) << "the count word sits before the first element";
    for (int i = 0; i < 3; ++i) {
        // The test macros take their arguments by reference; the unary plus hands them a temporary
        // copy instead of the member itself.
        EXPECT_EQ(+values[i].value, kInvalidValue);
        EXPECT_EQ(+values[i].extra, nullptr);
    }
    // For this kind the argument is no count: 0 makes an empty attachment.
    values[1].extra = static_cast<CalcExtra*>(HostAlloc(0, kAllocCalcExtra));
    HostFree(values, kAllocCalcValues);  // releases the extras too

    EXPECT_EQ(HostAlloc(0, kAllocBytes), nullptr);
    auto* bytes = static_cast<uint8_t*>(HostAlloc(10, kAllocBytes));
    ASSERT_NE(bytes, nullptr);
    // Byte blocks start as zeros, whereas value arrays start with the invalid mark.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bytes[i], 0);
    HostFree(bytes, kAllocBytes);
    HostFree(nullptr, kAllocCalcValues);
    void* block = HostAlloc(4, kAllocBytes);
    HostFree(block, 7);  // an unknown kind frees nothing: the block is still ours to free
    HostFree(block, kAllocBytes);
}

TEST_F(CalcValueTest, AttachmentCopiesAreIndependent)
{
    auto* source = static_cast<CalcExtra*>(HostAlloc(0, kAllocCalcExtra));
    ASSERT_NE(source, nullptr);
    source->kind = 3;
    source->value = 1.5;
    source->SetText("文字");
    source->values = static_cast<CalcValue*>(HostAlloc(2, kAllocCalcValues));
    source->count = 2;
    source->values[0].value = 7;

    // A nonzero argument is the address of an attachment to copy, passed as an integer because the
    // hook has one argument for every kind.
    auto* copy = static_cast<CalcExtra*>(HostAlloc(reinterpret_cast<intptr_t>(source), kAllocCalcExtra));
    ASSERT_NE(copy, nullptr);
    // The source goes first, so a copy that merely shared its text or values would now point at
    // released memory.
    HostFree(source, kAllocCalcExtra);
    EXPECT_EQ(+copy->kind, 3);
    EXPECT_EQ(+copy->value, 1.5);
    ASSERT_NE(+copy->text, nullptr);
    EXPECT_STREQ(*+copy->text, "文字");
    ASSERT_EQ(+copy->count, 2);
    EXPECT_EQ(+copy->values[0].value, 7.0);

    CalcExtra target;
    target.CopyFrom(copy);
    EXPECT_NE(+target.text, +copy->text);
    EXPECT_NE(+target.values, +copy->values);
    target.Release();
    EXPECT_EQ(+target.text, nullptr);
    EXPECT_EQ(+target.values, nullptr);
    EXPECT_EQ(+target.count, 0);
    HostFree(copy, kAllocCalcExtra);
}

TEST_F(CalcValueTest, ElementCopyAndRelease)
{
    CalcValue a(5.0);
    a.extra = static_cast<CalcExtra*>(HostAlloc(0, kAllocCalcExtra));
    a.extra->kind = 9;
    CalcValue b;
    b.CopyWithExtra(&a);
    EXPECT_EQ(+b.value, 5.0);
    ASSERT_NE(+b.extra, nullptr);
    EXPECT_NE(+b.extra, +a.extra);
    EXPECT_EQ(+b.extra->kind, 9);
    // Each element gives back its own attachment; had the copy shared one, the second Release
    // would free it again.
    a.Release();
    b.Release();
    EXPECT_EQ(+b.extra, nullptr);

    CalcValue plain;
    plain.Release();  // nothing to release
    // Without a release hook the pointer is cleared and nothing is freed.
    CalcExtra kept;
    CalcValue c;
    // This attachment lives on the stack, so it must never reach ReleaseTyped; the release hook is
    // therefore taken away before Release is called.
    c.extra = &kept;
    SetHostHooks(HostAllocHook, nullptr);
    c.Release();
    EXPECT_EQ(+c.extra, nullptr);
}

TEST_F(CalcValueTest, ResultRecordSizing)
{
    ExprResult r(kResultReport);
    EXPECT_EQ(+r.scalar.value, 0.0);
    EXPECT_EQ(r.series, nullptr);
    EXPECT_EQ(+r.count, 0);
    EXPECT_EQ(r.flags, static_cast<uint32_t>(kResultReport));

    r.SetSize(5, CalcValue(1.0));
    ASSERT_NE(r.series, nullptr);
    CalcValue* first = r.series;
    r.series[2].value = 8;
    // An unchanged count reuses the array but still refills it, so the 8 written to element 2 is
    // gone.
    r.SetSize(5, CalcValue(kInvalidValue));
    EXPECT_EQ(r.series, first) << "the same count keeps the array";
    EXPECT_EQ(+r.series[2].value, kInvalidValue);
    r.SetSize(3, CalcValue(2.0));
    EXPECT_EQ(+r.count, 3);
    EXPECT_EQ(+r.series[0].value, 2.0);
    r.SetSize(0, CalcValue(2.0));
    EXPECT_EQ(r.series, nullptr);
    EXPECT_EQ(+r.count, 0);

    ExprResult parent(0u);
    parent.barIndex = 4;
    // An operand's record made from its parent does not take over the bar index: it starts at 0,
    // not 4.
    ExprResult operand(&parent);
    EXPECT_EQ(operand.barIndex, 0);
    EXPECT_EQ(operand.flags, 0u);
}

TEST_F(CalcValueTest, ABorrowedSeriesIsNeitherFreedNorWritten)
{
    auto* owned = static_cast<CalcValue*>(HostAlloc(4, kAllocCalcValues));
    owned[0].value = 42;
    {
        ExprResult borrower(0u);
        borrower.Borrow(owned, 4);
        EXPECT_TRUE(borrower.TestFlags(kResultBorrowed));
    }
    EXPECT_EQ(+owned[0].value, 42.0) << "the borrowed array survived its borrower";
    {
        ExprResult borrower(0u);
        borrower.Borrow(owned, 4);
        // With an owned series the same count of 4 would keep the array and fill it in place. Here
        // that would overwrite the lender's 42, so a borrowed one is replaced first.
        borrower.SetSize(4, CalcValue(kInvalidValue));
        EXPECT_NE(borrower.series, owned) << "sizing takes an array of its own";
        EXPECT_FALSE(borrower.TestFlags(kResultBorrowed));
    }
    EXPECT_EQ(+owned[0].value, 42.0);
    // Lending did not pass on ownership, so the array is still freed here, once.
    HostFree(owned, kAllocCalcValues);
}

TEST_F(CalcValueTest, NoAllocationHookLeavesNoSeries)
{
    SetHostHooks(nullptr, ReleaseTyped);
    ExprResult r(0u);
    r.SetSize(5, CalcValue(1.0));
    EXPECT_EQ(r.series, nullptr);
    // The count stays 0 along with the null series, so a loop up to the count never touches it.
    EXPECT_EQ(+r.count, 0);
}

TEST_F(CalcValueTest, ElementOperationsIgnoreTheInvalidMark)
{
    // The mark is added like any other number, 2147483647 + 1, so callers have to test for invalid
    // elements themselves before calculating.
    EXPECT_EQ(CalcValue::Add(CalcValue(kInvalidValue), CalcValue(1.0)).value, 2147483648.0);
    EXPECT_TRUE(std::isinf(CalcValue::Div(CalcValue(1.0), CalcValue(0.0)).value));
    EXPECT_GT(CalcValue::Div(CalcValue(1.0), CalcValue(0.0)).value, 0.0);
    EXPECT_TRUE(equals(CalcValue(kInvalidValue), int32_t{2147483647}));
    EXPECT_EQ(CalcValue::Mul(CalcValue(2.5), int32_t{4}).value, 10.0);
    EXPECT_EQ(CalcValue::Div(CalcValue(9.0), int32_t{3}).value, 3.0);
    const CalcValue nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(less(nan, 1.0));
    EXPECT_FALSE(greater(nan, 1.0));
    EXPECT_FALSE(equals(nan, 1.0));
    EXPECT_TRUE(notEquals(nan, 1.0));
    // This holds with 3.0 first and 2 second, so it cannot be read as "first less than second".
    EXPECT_TRUE(lessInt(CalcValue(3.0), 2));
    EXPECT_TRUE(either(0.0, CalcValue(1.0)));
    EXPECT_FALSE(both(0.0, CalcValue(1.0)));
    CalcValue sum = CalcValue::Add(CalcValue(1.0), 2.0);
    EXPECT_EQ(+sum.extra, nullptr);
}

TEST_F(CalcValueTest, ArgumentList)
{
    CalcArgList list;
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.GetSize(), 0);
    // The nodes are locals, so the list may only point to them: its Release empties the list and
    // must not delete them.
    ExprNode a, b, c;
    list.Add(nullptr);
    EXPECT_EQ(list.GetSize(), 0);
    // Inserting at the front in the order c, b, a leaves the list as a, b, c.
    list.InsertAt(0, &c);
    list.InsertAt(0, &b);
    list.InsertAt(0, &a);
    EXPECT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list.GetAt(0), &a);
    EXPECT_EQ(list.GetAt(2), &c);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    list.Release();
    EXPECT_EQ(list.GetSize(), 0);
}

TEST_F(CalcValueTest, FillValuesKeepsAttachments)
{
    auto* values = static_cast<CalcValue*>(HostAlloc(2, kAllocCalcValues));
    values[0].extra = static_cast<CalcExtra*>(HostAlloc(0, kAllocCalcExtra));
    // Only the numbers are replaced. WriteValues, used further down, gives the attachments back as
    // well.
    FillValues(values, 2, CalcValue(3.0));
    EXPECT_EQ(+values[0].value, 3.0);
    EXPECT_NE(+values[0].extra, nullptr);
    FillValues(nullptr, 2, CalcValue(3.0));
    HostFree(values, kAllocCalcValues);
}

}  // namespace

// ---- the series pool ----

namespace {

// Tallies of the value arrays that really pass through the host pair; live holds the addresses
// made and not yet handed back. Requests served from the pool do not show here.
struct BlockCounts {
    int made = 0;
    int released = 0;
    std::set<void*> live;
};
BlockCounts g_blocks;

void* CountingAlloc(intptr_t argument, uint32_t kind)
{
    void* block = HostAllocHook(argument, kind);
    // Attachments and byte blocks pass uncounted, so the tallies speak of series alone.
    if (kind == kAllocCalcValues && block) {
        ++g_blocks.made;
        g_blocks.live.insert(block);
    }
    return block;
}

void CountingRelease(void* block, uint32_t kind)
{
    if (kind == kAllocCalcValues && block) {
        ++g_blocks.released;
        EXPECT_EQ(g_blocks.live.erase(block), 1u) << "a series released by a pair that did not make it";
    }
    ReleaseTyped(block, kind);
}

TEST_F(CalcValueTest, ReleasedSeriesAreReusedAndGoBackThroughTheHooksThatMadeThem)
{
    g_blocks = {};
    // The change of pair empties the pool, so the first round cannot be served by an array left
    // from an earlier test.
    SetHostHooks(CountingAlloc, CountingRelease);
    for (int round = 0; round < 10; ++round) {
        // The record ends with each round, which puts its array into the pool for the next.
        ExprResult r(0u);
        r.SetSize(1000, CalcValue(kInvalidValue));
        ASSERT_NE(r.series, nullptr);
        EXPECT_EQ(+r.series[5].value, kInvalidValue) << "a kept array comes back all invalid, round " << round;
        EXPECT_EQ(+r.series[3].extra, nullptr) << "and without attachments, round " << round;
        // Both fields are dirtied on purpose, so the checks above would fail in the next round if
        // the kept array were not reset.
        r.series[5].value = 7;
        r.series[3].extra = static_cast<CalcExtra*>(HostAlloc(0, kAllocCalcExtra));
    }
    EXPECT_EQ(g_blocks.made, 1) << "one array served every round";
    EXPECT_EQ(g_blocks.released, 0);

    // Arrays of other lengths than any request are handed back once the pool is full.
    std::vector<CalcValue*> many;
    // Lengths 1001 to 1200, all held at once before any is freed, so none can be served by another
    // and the pool is then offered 200 arrays.
    for (int n = 1; n <= 200; ++n)
        many.push_back(static_cast<CalcValue*>(HostAlloc(n + 1000, kAllocCalcValues)));
    for (CalcValue* block : many)
        HostFree(block, kAllocCalcValues);
    EXPECT_GT(g_blocks.released, 0) << "the pool is bounded";

    // New hooks: every kept array goes back through the pair that made it.
    SetHostHooks(HostAllocHook, ReleaseTyped);
    EXPECT_EQ(g_blocks.released, g_blocks.made);
    EXPECT_TRUE(g_blocks.live.empty());
}

// Attachments a kept array still carries are given back by the writes.
int g_extrasReleased = 0;

void ExtraCountingRelease(void* block, uint32_t kind)
{
    if (kind == kAllocCalcExtra && block)
        ++g_extrasReleased;
    ReleaseTyped(block, kind);
}

TEST_F(CalcValueTest, ASeriesSizedToWriteIsAKeptArrayWhoseWritesGiveBackAttachments)
{
    SetHostHooks(HostAllocHook, ExtraCountingRelease);
    // Reset after the hooks are installed, so that nothing given back by the change of pair is
    // counted.
    g_extrasReleased = 0;
    CalcValue* first = nullptr;
    {
        ExprResult r(0u);
        r.SetSize(700, CalcValue(kInvalidValue));
        first = r.series;
        r.series[3].extra = static_cast<CalcExtra*>(HostAlloc(0, kAllocCalcExtra));
        r.series[699].extra = static_cast<CalcExtra*>(HostAlloc(0, kAllocCalcExtra));
    }
    ExprResult w(0u);
    // Unlike SetSize this takes no fill value: the caller has to write every element before
    // reading it, as an earlier user's contents may still be there.
    ASSERT_TRUE(w.SetSizeToWrite(700));
    EXPECT_EQ(w.series, first) << "the kept array serves the request";
    EXPECT_EQ(+w.count, 700);
    // The block write covers element 3 and the single writes below cover element 699, so each way
    // of writing gives back one of the two attachments.
    WriteValues(w.series, 600, kInvalidValue);
    for (int32_t i = 600; i < 700; ++i)
        WriteValue(w.series[i], i);
    EXPECT_EQ(g_extrasReleased, 2);
    EXPECT_EQ(+w.series[3].extra, nullptr);
    EXPECT_EQ(+w.series[699].extra, nullptr);
    EXPECT_EQ(+w.series[3].value, kInvalidValue);
    EXPECT_EQ(+w.series[699].value, 699.0);

    // A borrowed series is never written: the record takes its own (freed
    // with the record, while the host's hooks are still there).
    {
        auto* owned = static_cast<CalcValue*>(HostAlloc(8, kAllocCalcValues));
        ExprResult borrower(0u);
        borrower.Borrow(owned, 8);
        ASSERT_TRUE(borrower.SetSizeToWrite(8));
        EXPECT_NE(borrower.series, owned);
        EXPECT_FALSE(borrower.TestFlags(kResultBorrowed));
        HostFree(owned, kAllocCalcValues);
    }

    EXPECT_FALSE(w.SetSizeToWrite(0));
    EXPECT_EQ(w.series, nullptr);
    // The record holds no series by now, so nothing is left that would need the release hook.
    SetHostHooks(nullptr, nullptr);
    EXPECT_FALSE(w.SetSizeToWrite(5)) << "no allocation hook, no series";
}

}  // namespace

namespace {

class SeriesPoolTest : public ::testing::Test {
protected:
    void SetUp() override { SetHostHooks(HostAllocHook, ReleaseTyped); }
    void TearDown() override { FlushSeriesPool(); }
};

TEST_F(SeriesPoolTest, AReleasedSeriesServesTheNextStocksFewerBarsAsAFreshOne)
{
    // Starts from an empty pool, so the only kept array that can serve the second request is the
    // one released below.
    FlushSeriesPool();
    auto* longer = static_cast<CalcValue*>(HostAlloc(2000, kAllocCalcValues));
    ASSERT_NE(longer, nullptr);
    longer[10].value = 5.0;
    longer[1990].extra = static_cast<CalcExtra*>(HostAlloc(0, kAllocCalcExtra));  // in the part dropped
    HostFree(longer, kAllocCalcValues);

    // Asking for 1900 of 2000 elements leaves element 1990 past the new count, where a release
    // walking only the count would not find its attachment.
    auto* taken = static_cast<CalcValue*>(HostAlloc(1900, kAllocCalcValues));
    ASSERT_EQ(taken, longer) << "a block a few bars longer is reused";
    EXPECT_EQ(CalcValueArrayCount(taken), 1900) << "whoever frees it frees what it holds now";
    // Element 10 held 5.0 before, so a reused block has to be reset to pass this.
    for (int i = 0; i < 1900; ++i)
        ASSERT_TRUE(taken[i].value == kInvalidValue && taken[i].extra == nullptr) << i;
    HostFree(taken, kAllocCalcValues);

    // Far longer blocks stay for requests of their own size.
    auto* shorter = static_cast<CalcValue*>(HostAlloc(1000, kAllocCalcValues));
    // The kept block has room for 1900 or more, nearly twice the request, and is passed over. Only
    // the address is compared, as the block is no longer ours to read.
    EXPECT_NE(shorter, taken);
    HostFree(shorter, kAllocCalcValues);
}

}  // namespace
