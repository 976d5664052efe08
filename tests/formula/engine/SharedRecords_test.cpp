// Records shared with the host: message payloads, output lines, condition
// records with their archive form and their description texts.

#include <gtest/gtest.h>

#include <cstring>

#include "formula/engine/ConditionRecords.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SharedRecords.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/gdi/WinUserDraw.h"
#include "tests/formula/engine/EngineTestSupport.h"

using namespace engine_test;

namespace {

using Bytes = std::vector<uint8_t>;

// Returns the archive form of an object as bytes, so tests can compare stored forms or damage
// them.
template <class T>
Bytes Store(T& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        // Closing the archive flushes its buffer into the file; the bytes are copied out only
        // after that, while the file still exists.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// bytes is taken by value because the memory file works on the caller's buffer: the copy lives
// until the function returns, after both the archive and the file are gone. A failure in Serialize
// passes on to the caller as an exception.
template <class T>
void Load(T& object, Bytes bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
}

TEST(SharedRecordsTest, DragDataRecord)
{
    DragDataRecord record;
    record.Reset();
    EXPECT_EQ(record.code, -1);
    // 300 characters do not fit, so the text is cut to 255 and a terminating zero at index 255.
    record.SetText(CString(std::string(300, 'a')));
    EXPECT_EQ(std::strlen(record.text), 255u);
    EXPECT_EQ(record.text[255], '\0');
    record.SetText("浦发银行");
    EXPECT_STREQ(record.GetText(), "浦发银行");
    // Four characters of two GBK bytes each make 8; in UTF-8 they would take 12.
    EXPECT_EQ(std::strlen(record.text), 8u) << "the field holds GBK";
    StockCode code;
    code.Set(0x1101, "600000");
    record.code = 5;
    record.SetStock(&code);
    EXPECT_EQ(record.text[0], '\0') << "setting the stock clears the text";
    EXPECT_EQ(record.stock.m_wMarket, 0x1101);
    // SetStock clears the text but leaves the code set before it.
    EXPECT_EQ(record.code, 5);
}

TEST(SharedRecordsTest, ViewLinkClearKeepsItsTextArea)
{
    ViewLinkInfo link;
    // Filling the record with a nonzero byte makes a field that Clear misses show up. The text is
    // written after the fill, as it is the part that must survive.
    std::memset(static_cast<void*>(&link), 0x5A, sizeof link);
    std::strcpy(link.text, "keep");
    link.Clear();
    EXPECT_EQ(link.first, 0);
    EXPECT_EQ(link.flag, 0);
    EXPECT_EQ(link.words[5], 0);
    EXPECT_STREQ(link.text, "keep");
    KeyboardPlacement placement;
    std::memset(static_cast<void*>(&placement), 0x7F, sizeof placement);
    placement.Clear();
    // 0x7F sets the four bits that 0xF tests, so a result of 0 proves that Clear reset them.
    EXPECT_EQ(placement.TestAnchor(0xF), 0u);
    // 0x10500 has a bit above the lower 16, which is dropped and leaves 0x0500.
    EXPECT_EQ(ExpressRequest(0x10500).type, 0x0500) << "the type is a 16-bit code";
}

// A request's text and data keep what they point at: a service that reads
// another kind than the sender gave gets nothing, not the sender's bytes
// (the program sends the screening window's slot with codes whose service
// reads an import record, and a caption where another reads a flag).
TEST(SharedRecordsTest, ARequestFieldReadsOnlyAsTheKindItWasGiven)
{
    // The request keeps addresses, not copies, so the objects it points at are declared before it
    // and outlive it.
    CWnd* screening = nullptr;
    const ImportFileRecord file{"a.fun", static_cast<int16_t>(0x8011)};
    const CString caption("选择指标!");
    const int32_t withdraw = 1;
    ExpressRequest request(EXPRESS_IMPORT_FILE);
    EXPECT_FALSE(request.data) << "a new request carries nothing";
    request.data = &screening;
    EXPECT_EQ(request.data.ImportFile(), nullptr) << "a window slot is no file to import";
    // What is stored is the address of the window pointer, so the field is filled even though the
    // pointer itself is null.
    EXPECT_EQ(request.data.WindowSlot(), &screening);
    request.data = &file;
    EXPECT_EQ(request.data.ImportFile(), &file);
    EXPECT_EQ(request.data.Formula(), nullptr);
    // The cast gives the null a kind. Assigning it replaces the file set before and leaves the
    // field empty.
    request.data = static_cast<CExpression*>(nullptr);
    EXPECT_FALSE(request.data) << "a picker that chose nothing leaves no formula";
    request.text = &withdraw;
    EXPECT_EQ(request.text.Caption(), nullptr) << "a flag is no caption";
    // For another kind Caption() gives null, while CaptionText() gives an empty string that can be
    // used without a test.
    EXPECT_EQ(request.text.CaptionText(), "");
    request.text = &caption;
    EXPECT_EQ(request.text.CaptionText(), "选择指标!");
    EXPECT_EQ(request.text.WithdrawFlag(), nullptr);
}

TEST(SharedRecordsTest, KeyboardItemCopyLeavesTheTextAlone)
{
    CPtrArray stocks;
    KeyboardItem source;
    source.first = 3;
    source.count = 9;
    source.marketType = 0x1101;
    source.stocks = &stocks;
    source.text = "text";
    KeyboardItem target;
    target.CopyFrom(source);
    EXPECT_EQ(target.first, 3);
    EXPECT_EQ(target.count, 9);
    EXPECT_EQ(target.marketType, 0x1101);
    // The pointer itself is copied, so both items then refer to the same list of stocks.
    EXPECT_EQ(target.stocks, &stocks);
    EXPECT_TRUE(target.text.IsEmpty());
}

TEST(SharedRecordsTest, StockRecordName)
{
    StockRecord record{};
    // The braces above zero the rest of the field, so the name ends after these four bytes.
    // GetName converts it from GBK to the UTF-8 of this source.
    std::memcpy(record.text, "\xC6\xD6\xB7\xA2", 4);  // 浦发 in GBK
    EXPECT_STREQ(record.GetName(), "浦发");
    // A full field has no terminating zero, so the length must be bounded by the field's 32 bytes.
    std::memset(record.text, 'x', sizeof record.text);
    EXPECT_EQ(record.GetName().GetLength(), 32) << "never past the field";
}

TEST(SharedRecordsTest, ConditionArchives)
{
    ConditionUnionList empty;
    empty.name = "L";
    // The name is stored as a length byte and its letter; the four zero bytes after it stand for a
    // list without unions.
    EXPECT_EQ(Store(empty), (Bytes{1, 'L', 0, 0, 0, 0}));
    ConditionUnionList loadedEmpty;
    Load(loadedEmpty, Store(empty));
    EXPECT_STREQ(loadedEmpty.name, "L");
    EXPECT_TRUE(loadedEmpty.unions.empty());

    ConditionUnionList list;
    list.name = "组合";
    auto u = std::make_unique<ConditionUnion>();
    u->name = "U";
    u->values[0] = 1;
    u->values[3] = 4;
    u->mode = 2;
    auto item = std::make_unique<ConditionItem>();
    item->formulaName = "KDJ";
    item->type = 1;
    item->period = 6;
    item->lineName = "K";
    item->op.code = 3;
    item->op.value1 = "20";
    // 300 characters exceed what a single length byte can hold, so this string takes the longer
    // length form in the archive.
    item->op.value2 = CString(std::string(300, '9'));
    u->items.push_back(std::move(item));
    list.unions.push_back(std::move(u));

    const Bytes stored = Store(list);
    ConditionUnionList back;
    Load(back, stored);
    ASSERT_EQ(back.unions.size(), 1u);
    const ConditionUnion& bu = *back.unions[0];
    EXPECT_EQ(bu.values[3], 4);
    EXPECT_EQ(bu.mode, 2);
    ASSERT_EQ(bu.items.size(), 1u);
    EXPECT_EQ(bu.items[0]->op.value2.GetLength(), 300);
    // Storing the loaded list again covers the fields not compared one by one. It has to come
    // before the second load, which adds to the list.
    EXPECT_EQ(Store(back), stored);

    // Loading appends to what the list holds.
    Load(back, stored);
    EXPECT_EQ(back.unions.size(), 2u);

    ConditionUnionList copy;
    copy.CopyFrom(list);
    EXPECT_EQ(Store(copy), stored);

    Bytes cut = stored;
    // Without its last three bytes the archive ends inside the data, and loading must throw
    // instead of returning a shortened list.
    cut.resize(cut.size() - 3);
    ConditionUnionList partial;
    EXPECT_THROW(Load(partial, cut), CArchiveException);
}

TEST(SharedRecordsTest, OperatorAndPeriodTexts)
{
    ConditionOperator op;
    op.code = 0;
    op.value1 = "12.500000";
    // Zeros at the end of the decimals are dropped, and the point with them when nothing is left:
    // 12.500000 becomes 12.5 and 1.000000 becomes 1.
    EXPECT_STREQ(DescribeConditionOperator(op), "大于12.5");
    op.code = 3;
    op.value1 = "1.000000";
    op.value2 = "5";
    EXPECT_STREQ(DescribeConditionOperator(op), "介于1与5之间");
    // The six operators have codes 0 to 5, so 6 is the first without a text.
    op.code = 6;
    EXPECT_TRUE(DescribeConditionOperator(op).IsEmpty());

    int index = 99;
    EXPECT_STREQ(PeriodName(6, &index), "日线");
    // Codes start at 1 and indexes at 0, so code 6 has index 5. An unknown code sets the index to
    // -1 instead of leaving the old value.
    EXPECT_EQ(index, 5);
    EXPECT_TRUE(PeriodName(10, &index).IsEmpty());
    EXPECT_EQ(index, -1);
    EXPECT_EQ(PeriodCodeOf("周线"), 7);
    // An unknown name falls back to 6, the code of the daily period.
    EXPECT_EQ(PeriodCodeOf("年线"), 6);
    int count = 0;
    const char* const* names = ConditionOperatorNames(&count);
    EXPECT_EQ(count, 6);
    EXPECT_STREQ(names[5], "下破");
}

class DescribeTest : public EngineTest {};

TEST_F(DescribeTest, ConditionLines)
{
    CExpression* kdj = AddFormula("KDJ", 1, "K:C*N;D:K;");
    auto n = std::make_unique<CNumericValue>();
    n->SetValue(9);
    kdj->AddParameter("N", n.release());

    ConditionItem item;
    item.formulaName = "KDJ";
    item.type = 1;
    item.period = 6;
    item.lineName = "K";
    item.op.code = 1;
    item.op.value1 = "20";
    const CString label("技术指标");
    CString out;
    item.Describe(&out, &label);
    // The 9 in brackets is the value of the parameter N, read from the formula itself; the other
    // parts come from the item and the label.
    EXPECT_STREQ(out, "[日线]技术指标:KDJ(9)指标线K小于20");
    EXPECT_FALSE(kdj->IsCompiled()) << "what the description compiled is undone";
    // The output still holds the previous text, so this also checks that it is emptied when no
    // description can be made.
    item.Describe(&out, nullptr);
    EXPECT_TRUE(out.IsEmpty()) << "type 1 needs its category label";

    // The same item reads differently by its type: 18 leaves out the period and needs no label,
    // while 2 stops at the formula's name.
    item.type = 18;
    item.Describe(&out, nullptr);
    EXPECT_STREQ(out, "KDJ:[K]小于20");
    item.type = 2;
    item.Describe(&out, &label);
    EXPECT_STREQ(out, "[日线]技术指标:KDJ");
}

TEST_F(DescribeTest, IndicatorLineSeries)
{
    IndicatorLine line;
    EXPECT_EQ(line.shortValue, -1);
    EXPECT_EQ(line.colour, 0xFFFFFFu);
    EXPECT_EQ(line.firstValue.value, X);
    // The call allocates the series and sets count through its second argument.
    line.ResizeSeries(4, line.count);
    ASSERT_NE(line.series, nullptr);
    EXPECT_EQ(line.count, 4);
    CalcValue* kept = line.series;
    line.series[1].value = 3;
    line.ResizeSeries(4, line.count);
    // The same length keeps the buffer, but its values are reset to X, so the 3 written before is
    // gone.
    EXPECT_EQ(line.series, kept);
    EXPECT_EQ(line.series[1].value, X);
    line.ResizeSeries(0, line.count);
    EXPECT_EQ(line.series, nullptr);
    EXPECT_EQ(line.count, 0);
}

TEST(LibraryGlobalsTest, MessagesAndNames)
{
    const FormulaMessages& messages = GetFormulaMessages();
    EXPECT_NE(messages.compileData, 0u);
    EXPECT_NE(messages.compileData, messages.compileDragData);
    // A second call must give the same number, since messages are matched by it.
    EXPECT_EQ(GetFormulaMessages().compileData, messages.compileData);
    EXPECT_STREQ(kFunctionCategoryNames[8], "指标");
    EXPECT_STREQ(FormulaKindName(8), "五彩Ｋ线");
    EXPECT_EQ(std::strlen(kAsciiSymbolList), 33u);
    EXPECT_EQ(kAsciiSymbolList[32], ' ');
    // Compared with the live system colours, so the test holds under any desktop theme.
    EXPECT_EQ(GetDataTipDefaultColours().background, ::GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(GetDataTipDefaultColours().text, ::GetSysColor(COLOR_INFOTEXT));
}

}  // namespace
