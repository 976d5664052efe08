/*
 * Checks the objects that a page is built from: ids, stored form, children, styles, handles, stock
 * records, matching of answers, and groups. Many of these parts meet through numbers instead of
 * pointers: a group keeps the ids of its members and finds them among the pane's children, and an
 * answer carries the key of its owner. Answers are built here byte by byte, so their offsets must
 * match what the objects read. A figure stub records which group operations reach it. Stock tables
 * and owner keys are shared by the whole program, which is why one test frees the markets at its
 * end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/StockInfo.h"
#include "draw/base/OwnerKeys.h"
#include "draw/base/QKBase.h"
#include "draw/base/QKView.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"
#include "platform/testing/Dialogs.h"
#include "tests/draw/base/MarketFixture.h"

namespace {

// The archive has its own scope because its destructor flushes the buffered bytes; the length is
// right only after that. The file must be rewound before it is read.
std::vector<uint8_t> Stored(CObject& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
    }
    auto length = static_cast<size_t>(file.GetLength());
    std::vector<uint8_t> bytes(length);
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(length));
    return bytes;
}

// Writing leaves the position at the end, so the file is rewound before the archive reads. It is
// declared first to outlive the archive.
void Load(CObject& object, const std::vector<uint8_t>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
}

TEST(QKBaseTest, SerialFormIsFortyNineBytes)
{
    CQKDrawObj object;
    // A caller's id is taken only if it lies above the counter, hence the + 5.
    object.SetObjectId(CQKBase::GetIdCounter() + 5, 1);
    UINT id = object.GetObjectId();
    object.m_rect = RECT{1, -2, 300, 400};
    object.m_oldRect = RECT{5, 6, 7, 8};
    object.SetUserData(0xAABBCCDD, 9);
    object.AddStyle(0x2000004);
    object.m_byVisible = 0;
    std::vector<uint8_t> bytes = Stored(object);
    // 4 bytes of id, 2 rectangles of 16, 2 user values of 4, 4 of style and 1 for visibility: 4 +
    // 32 + 8 + 4 + 1 = 49.
    ASSERT_EQ(bytes.size(), 49u);
    std::vector<uint8_t> expected;
    // Appends the lowest byte first: 0xAABBCCDD becomes DD CC BB AA, and -2 goes in as FE FF FF
    // FF.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            expected.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(id);
    for (int32_t v : {1, -2, 300, 400, 5, 6, 7, 8})
        put(static_cast<uint32_t>(v));
    put(0xAABBCCDD);
    put(9);
    put(0x2000004);
    expected.push_back(0);
    EXPECT_EQ(bytes, expected);

    CQKDrawObj back;
    Load(back, bytes);
    // Loading takes over the stored id, so for a moment two live objects have the same one. The
    // counter rule of SetObjectId does not apply here.
    EXPECT_EQ(back.GetObjectId(), id);
    EXPECT_EQ(back.m_rect.top, -2);
    EXPECT_EQ(back.m_oldRect.right, 7);
    EXPECT_EQ(back.m_dwUserData[0], 0xAABBCCDDu);
    EXPECT_EQ(back.GetStyle(), 0x2000004u);
    EXPECT_EQ(back.m_byVisible, 0);
    EXPECT_EQ(Stored(back), bytes);
}

TEST(QKBaseTest, IdsComeFromOneCounterAndCallerIdsMustBeAbove)
{
    CQKBase a;
    CQKBase b;
    EXPECT_EQ(b.GetObjectId(), a.GetObjectId() + 1);
    // The counter holds the last id given out, not the next one.
    EXPECT_EQ(b.GetObjectId(), CQKBase::GetIdCounter());
    EXPECT_EQ(a.GetDragMode(), 2);
    // A refused id changes nothing: the drag mode passed with it is dropped too and stays 2. When
    // the id is accepted below, both change together.
    EXPECT_FALSE(a.SetObjectId(CQKBase::GetIdCounter(), 1)) << "equal to the counter";
    EXPECT_EQ(a.GetObjectId(), b.GetObjectId() - 1);
    EXPECT_EQ(a.GetDragMode(), 2);
    EXPECT_TRUE(a.SetObjectId(0x7FFFFFF0, 1));
    EXPECT_EQ(a.GetObjectId(), 0x7FFFFFF0u);
    EXPECT_EQ(a.GetDragMode(), 1);
}

TEST(QKBaseTest, ChildrenByIdAndIndex)
{
    CQKBase parent;
    CQKBase one;
    CQKBase two;
    parent.GetChildren().Add(&one);
    // An empty slot must not stop the search by id, and it still counts as an index: with three
    // slots, 3 is the first index out of range.
    parent.GetChildren().Add(nullptr);
    parent.GetChildren().Add(&two);
    EXPECT_EQ(parent.FindChild(two.GetObjectId()), &two);
    EXPECT_EQ(parent.FindChild(0xFFFFFF), nullptr);
    EXPECT_EQ(parent.GetChildAt(0), &one);
    EXPECT_EQ(parent.GetChildAt(-1), nullptr);
    EXPECT_EQ(parent.GetChildAt(3), nullptr);
}

TEST(QKBaseTest, StyleStatusAndVisibility)
{
    CQKBase object;
    EXPECT_EQ(object.IsVisible(), 1);
    object.AddStyle(QKSTYLE_HIDDEN);
    // The style bit alone hides the object, and taking it away shows it again, so the two sources
    // of visibility stay independent.
    EXPECT_EQ(object.IsVisible(), 0);
    object.RemoveStyle(QKSTYLE_HIDDEN);
    EXPECT_FALSE(object.IsActive());
    object.SetStatus(QKSTATUS_ACTIVE);
    EXPECT_TRUE(object.IsActive());
    object.Enable(FALSE);
    EXPECT_TRUE(object.TestStyle(QKSTYLE_DISABLED));
    object.Enable(TRUE);
    EXPECT_FALSE(object.TestStyle(QKSTYLE_DISABLED));
    // A null name is stored as an empty one.
    object.SetName(nullptr);
    EXPECT_TRUE(object.GetName().IsEmpty());
    object.SetName("[个股-右小图基本信息]");
    EXPECT_STREQ(object.GetName().GetString(), "[个股-右小图基本信息]");
}

TEST(QKDrawObjTest, HandlesAndTheirMoves)
{
    CQKDrawObj object;
    // The odd width and height show the rounding of the middle handles: (10 + 31) / 2 gives 20 and
    // (20 + 41) / 2 gives 30.
    object.m_rect = RECT{10, 20, 31, 41};
    struct Case {
        // Handles run clockwise from 1 at the top left to 8 at the middle left. 0 and 9 are
        // outside this range and act like 1.
        int handle;
        POINT point;
        // A corner handle moves two edges and a middle handle one. The result is not put in order:
        // handle 1 moved to (100, 200) leaves left at 100 and right at 31.
        RECT moved;  // after MoveHandleTo(handle, 100, 200)
    } cases[] = {
        {1, {10, 20}, {100, 200, 31, 41}}, {2, {20, 20}, {10, 200, 31, 41}},  {3, {31, 20}, {10, 200, 100, 41}},
        {4, {31, 30}, {10, 20, 100, 41}},  {5, {31, 41}, {10, 20, 100, 200}}, {6, {20, 41}, {10, 20, 31, 200}},
        {7, {10, 41}, {100, 20, 31, 200}}, {8, {10, 30}, {100, 20, 31, 41}},  {0, {10, 20}, {100, 200, 31, 41}},
        {9, {10, 20}, {100, 200, 31, 41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        // Every case needs the start rectangle again, since MoveHandleTo changes it.
        object.m_rect = RECT{10, 20, 31, 41};
        POINT p{};
        object.GetHandle(&p, c.handle);
        EXPECT_EQ(p.x, c.point.x);
        EXPECT_EQ(p.y, c.point.y);
        EXPECT_TRUE(object.MoveHandleTo(c.handle, 100, 200, nullptr));
        EXPECT_EQ(object.m_rect.left, c.moved.left);
        EXPECT_EQ(object.m_rect.top, c.moved.top);
        EXPECT_EQ(object.m_rect.right, c.moved.right);
        EXPECT_EQ(object.m_rect.bottom, c.moved.bottom);
    }
    object.m_rect = RECT{10, 20, 31, 41};
    // A hit need not be exact: (32, 42) is one pixel away from handle 5 at (31, 41). The middle of
    // the object belongs to no handle and gives 0.
    EXPECT_EQ(object.HitTestHandle(32, 42, nullptr), 5);
    EXPECT_EQ(object.HitTestHandle(20, 30, nullptr), 0);
    EXPECT_NE(object.GetHandleCursor(1), nullptr);
    // Opposite corners resize along the same diagonal and share a cursor. Unlike GetHandle, this
    // call does not treat 9 as 1 but returns null.
    EXPECT_EQ(object.GetHandleCursor(1), object.GetHandleCursor(5));
    EXPECT_EQ(object.GetHandleCursor(9), nullptr);
}

TEST(QKDrawObjTest, StockRecordIsUpdatedOnlyForTheSameStock)
{
    CQKDrawObj object;
    EXPECT_EQ(object.GetCurCode(), nullptr);
    CStockInfo stock;
    // Both stocks are in the same market, so only the code tells them apart.
    stock.m_code.Set(0x1101, "600000");
    stock.m_nRefPrice = 10;
    // An update never creates the record; SetStockInfo has to come first.
    EXPECT_FALSE(object.UpdateStockInfo(&stock)) << "no record yet";
    object.SetStockInfo(&stock);
    ASSERT_NE(object.GetCurCode(), nullptr);
    CStockInfo other;
    other.m_code.Set(0x1101, "600036");
    other.m_nRefPrice = 99;
    // An update for another stock is refused and the price stays 10, so an object can't show the
    // data of a stock it does not hold.
    EXPECT_FALSE(object.UpdateStockInfo(&other));
    EXPECT_EQ(object.GetCurCode()->m_nRefPrice, 10);
    stock.m_nRefPrice = 11;
    EXPECT_TRUE(object.UpdateStockInfo(&stock));
    EXPECT_EQ(object.GetCurCode()->m_nRefPrice, 11);
    object.FreeData();
    EXPECT_EQ(object.GetCurCode(), nullptr);
}

TEST(QKDrawObjTest, ShowObjectHidesChildrenToo)
{
    CQKDrawObj pane;
    CQKDrawObj child;
    pane.GetChildren().Add(&child);
    // The new state is passed down to the children in both directions, whatever they were set to
    // before.
    pane.ShowObject(FALSE, nullptr);
    EXPECT_EQ(pane.m_byVisible, 0);
    EXPECT_EQ(child.m_byVisible, 0);
    pane.ShowObject(TRUE, nullptr);
    EXPECT_EQ(child.m_byVisible, 1);
}

TEST(QKBaseTest, SameStockComparesMarketAndCodeIgnoringCase)
{
    // a and b differ only in letter case, b and c only in the market.
    StockCode a, b, c;
    a.Set(0x5101, "hsi");
    b.Set(0x5101, "HSI");
    c.Set(0x5102, "HSI");
    EXPECT_TRUE(IsSameStock(&a, &b));
    EXPECT_FALSE(IsSameStock(&b, &c));
    EXPECT_FALSE(IsSameStock(&a, nullptr));
}

// An answer with 8-byte codes and n records of 24 bytes per item.
std::vector<uint8_t> ListAnswer(std::initializer_list<std::pair<const char*, uint32_t>> items)
{
    // The header is 20 bytes with the item count at offset 16. Each item follows as 8 bytes of
    // code, a 4-byte record count and the records.
    std::vector<uint8_t> a(20, 0);
    uint32_t count = static_cast<uint32_t>(items.size());
    std::memcpy(a.data() + 16, &count, 4);
    for (const auto& [code, n] : items) {
        StockCode sc;
        sc.Set(0x1101, code);
        const auto* p = reinterpret_cast<const uint8_t*>(&sc);
        a.insert(a.end(), p, p + 8);
        const auto* np = reinterpret_cast<const uint8_t*>(&n);
        a.insert(a.end(), np, np + 4);
        // The records are all zero, since only their length matters for stepping to the next item.
        a.insert(a.end(), 24 * n, 0);
    }
    return a;
}

// FindCodeInAnswer returns the item's distance from the end of the header as a negative number,
// and -1 when nothing is found. Here the first item takes 12 + 2 * 24 = 60 bytes, so the second
// one gives -60.
TEST(QKBaseTest, AnswersAreMatchedToTheirStockAndOwner)
{
    CQKDrawObj object;
    CStockInfo stock;
    stock.m_code.Set(0x1101, "600036");
    object.SetStockInfo(&stock);
    std::vector<uint8_t> answer = ListAnswer({{"600000", 2}, {"600036", 1}});
    EXPECT_EQ(object.FindCodeInAnswer(answer.data(), nullptr, -1), -1) << "nothing is read without a length";
    EXPECT_EQ(object.FindCodeInAnswer(answer.data(), nullptr, static_cast<int>(answer.size())), -(12 + 48));
    // After 20 bytes of header and 12 of the first item, 40 leaves 8 bytes for its 48 bytes of
    // records, so the walk stops.
    EXPECT_EQ(object.FindCodeInAnswer(answer.data(), nullptr, 40), -1) << "the items run past the length";
    EXPECT_EQ(object.FindCodeInAnswer(answer.data(), nullptr, 10), -1) << "shorter than the header";
    std::vector<uint8_t> none = ListAnswer({{"600000", 0}});
    // An item without records takes only its 12 bytes; its code is a different one, so the search
    // ends without a hit.
    EXPECT_EQ(object.FindCodeInAnswer(none.data(), nullptr, static_cast<int>(none.size())), -1);
    EXPECT_EQ(object.FindCodeInAnswer(nullptr, nullptr, 0), -1);

    uint32_t key = object.GetOwnerKey();
    EXPECT_NE(key, 0u);
    EXPECT_EQ(FindOwnerByKey(key), &object);
    // The owner's key stands at offset 4 of the answer; IsOwnerOf compares it with the object's
    // own.
    std::memcpy(answer.data() + 4, &key, 4);
    EXPECT_TRUE(object.IsOwnerOf(answer.data()));
    CQKDrawObj other;
    EXPECT_FALSE(other.IsOwnerOf(answer.data()));
    EXPECT_FALSE(object.IsOwnerOf(nullptr));
}

TEST(QKBaseTest, OwnerKeyIsForgottenWithItsObject)
{
    // The key outlives its object on purpose: looking it up later must give null and not a pointer
    // to the destroyed object.
    uint32_t key = 0;
    {
        CQKBase object;
        key = object.GetOwnerKey();
        EXPECT_EQ(FindOwnerByKey(key), &object);
    }
    EXPECT_EQ(FindOwnerByKey(key), nullptr);
}

TEST(QKBaseTest, CodeOfTheAnswerIsLookedUpInTheStockTables)
{
    // IsCodeEqual looks the code up in the market tables, so the stock must be installed first.
    draw_test::InstallShanghai({{0x1101, "600000"}});
    CQKDrawObj object;
    CStockInfo stock;
    stock.m_code.Set(0x1101, "600000");
    std::vector<uint8_t> answer(16, 0);
    EXPECT_FALSE(object.IsCodeEqual(answer.data(), &stock)) << "market type 0";
    // The code stands at offset 8 of the answer. Until it is copied there the market type is 0 and
    // nothing matches.
    std::memcpy(answer.data() + 8, &stock.m_code, 8);
    EXPECT_TRUE(object.IsCodeEqual(answer.data(), &stock));
    EXPECT_FALSE(object.IsCodeEqual(answer.data(), nullptr)) << "no stock of its own";
    // The tables are global; left in place they would be seen by later tests.
    FreeAllMarkets();
}

TEST(QKBaseTest, OnlyPictureExportIsOffered)
{
    CQKBase object;
    std::string text;
    // The handler must be set before SaveAs, because the message box is modal and blocks until a
    // button is pressed. It reads the text before the click closes the box, with 0xFFFF as the id
    // of the text control.
    tidemark::testing::OnNextMessageBox([&](tidemark::testing::DialogDriver& d) {
        text = d.Text(0xFFFF);
        d.Click(IDOK);
    });
    EXPECT_EQ(object.SaveAs("page.txt", 0, nullptr), 0);
    EXPECT_EQ(text, "对不起，此页面仅支持图形方式的导出！");
    // Set again for the second box, as the handler serves only the next one.
    tidemark::testing::OnNextMessageBox([&](tidemark::testing::DialogDriver& d) {
        text = d.Text(0xFFFF);
        d.Click(IDOK);
    });
    EXPECT_EQ(object.SaveAs("page.bmp", 2, nullptr), -1) << "no window to save";
    EXPECT_EQ(text, "保存失败");
}

TEST(DrawObjGroupTest, MembersShareTheGroupRectangle)
{
    CQKBase pane;
    CQKDrawObj a(nullptr), b(nullptr);
    a.m_rect = RECT{0, 0, 10, 10};
    b.m_rect = RECT{20, 5, 40, 30};
    pane.GetChildren().Add(&a);
    pane.GetChildren().Add(&b);
    CDrawObjGroup group(nullptr, nullptr, &pane);
    EXPECT_TRUE(group.GetStatus(QKSTATUS_GROUP));
    group.AddMember(a.GetObjectId(), TRUE);
    group.AddMember(b.GetObjectId(), TRUE);
    group.AddMember(0xFFFFFF, FALSE);  // not a child: skipped when moving
    // The group rectangle encloses its members: (0, 0, 10, 10) and (20, 5, 40, 30) together reach
    // from 0 to 40 in x.
    EXPECT_EQ(group.m_rect.right, 40);
    group.MoveTo(RECT{100, 100, 200, 150});
    // Members without a view keep their rectangle: MoveTo of a drawing
    // object places it only through its view.
    EXPECT_EQ(group.m_rect.left, 100);
    short index = -1;
    EXPECT_TRUE(group.IndexOfMember(b.GetObjectId(), &index));
    // Positions follow the order of adding.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(group.GetMemberAt(1), &b);
    // Position 2 holds the id that belongs to no child, so there is no object to return.
    EXPECT_EQ(group.GetMemberAt(2), nullptr);
    group.RemoveMember(a.GetObjectId(), FALSE);
    EXPECT_FALSE(group.HasMember(a.GetObjectId()));
    // After a is removed the later members move up, and b becomes the first.
    EXPECT_EQ(group.GetFirstMember(), &b);
}

}  // namespace

namespace {

// Stands in for a minute or a K-line figure, optionally as an overlay. Instead of drawing, it
// counts or stores what a group passes on, so a test can read who was reached.
class FigureStub : public CQKDrawObj, public CGroupMember {
public:
    FigureStub(bool kline, bool overlay, uint16_t market = 0x1101, const char* code = "600000")
        : kline(kline), overlay(overlay)
    {
        stock.Set(market, code);
    }
    bool IsMinuteFigure() const override { return !kline; }
    bool IsTechKLine() const override { return kline; }
    bool HasEngine() const override { return true; }
    void SetEngineFlags(uint32_t m) override { engine |= m; }
    void ClearEngineFlags(uint32_t m) override { engine &= ~m; }
    void ApplyEngineSetting(uint32_t m) override { setting = m; }
    // Flips the bit, so a second call with the same one takes it away again.
    void ToggleDisplayFlag(uint16_t bit) override { display ^= bit; }
    bool IsOverlay() const override { return overlay; }
    void UpdateIndicator(void*, int, const char*) override { ++updates; }
    const StockCode* GetSourceStock() const override { return &stock; }
    uint8_t GetIndicatorFlags() const override { return flags; }
    void ClearHighlight() override { highlight = false; }

    bool kline;
    bool overlay;
    StockCode stock;
    uint32_t engine = 0;
    uint32_t setting = 0;
    uint16_t display = 0;
    int updates = 0;
    uint8_t flags = 0;
    bool highlight = true;
};

TEST(DrawObjGroupTest, MemberOperationsReachTheRightFigures)
{
    CQKBase pane;
    FigureStub minute(false, false);
    FigureStub main(true, false);
    FigureStub overlay(true, true, 0x1201, "000001");
    overlay.flags = 0x4;
    for (CQKBase* f : std::initializer_list<CQKBase*>{&minute, &main, &overlay})
        pane.AddChild(f);
    CQKView view;
    CQKBase other;
    // other goes in first, so main is not at the head before the restack below.
    view.AddObject(&other);
    view.AddObject(&main);
    view.AddObject(&overlay);
    CDrawObjGroup group(nullptr, &view, &pane);
    for (CQKBase* f : std::initializer_list<CQKBase*>{&minute, &main, &overlay})
        group.AddMember(f->GetObjectId(), FALSE);

    // Takes effect on minute figures only, while the calls below reach K-line figures.
    group.SetMemberEngineFlags(0x10);
    EXPECT_EQ(minute.engine, 0x10u);
    EXPECT_EQ(main.engine, 0u) << "only minute figures";
    // The first argument chooses the action: 1 sets the bits, -1 clears them and 2 hands the
    // number over as a setting. 0x3 with 0x1 cleared leaves 0x2.
    group.ChangeMemberEngineFlags(1, 0x3);
    EXPECT_EQ(main.engine, 0x3u);
    group.ChangeMemberEngineFlags(-1, 0x1);
    EXPECT_EQ(main.engine, 0x2u);
    group.ChangeMemberEngineFlags(2, 0x77);
    EXPECT_EQ(overlay.setting, 0x77u);
    group.ToggleMemberMark();
    EXPECT_EQ(main.display, 8);

    // The first byte of the code decides who is updated: null and 7 reach both K-line figures, 8
    // and 0x0B only the one that is no overlay, and 9 neither. The minute figure is left out each
    // time.
    struct Case {
        const char* code;
        int mainUpdates;
        int overlayUpdates;
    } cases[] = {{nullptr, 1, 1}, {"\x07", 1, 1}, {"\x08", 1, 0}, {"\x0B", 1, 0}, {"\x09", 0, 0}};
    for (const auto& c : cases) {
        main.updates = overlay.updates = 0;
        group.BroadcastToMembers(nullptr, 0, c.code);
        EXPECT_EQ(main.updates, c.mainUpdates);
        EXPECT_EQ(overlay.updates, c.overlayUpdates);
        EXPECT_EQ(minute.updates, 0);
    }

    StockCode shenzhen;
    shenzhen.Set(0x1202, "000002");
    // The result is the object id of the member, or -1 when none fits.
    EXPECT_EQ(group.FindMemberBySource(&overlay.stock, TRUE), static_cast<int>(overlay.GetObjectId()));
    EXPECT_EQ(group.FindMemberBySource(&shenzhen, TRUE), -1);
    // Without an exact match required, 0x1202 and 0x1101 count as the same class. The minute
    // figure has the same stock as main and was added earlier, yet main is returned, so minute
    // figures are passed over.
    EXPECT_EQ(group.FindMemberBySource(&shenzhen, FALSE), static_cast<int>(main.GetObjectId()))
        << "same market class";
    EXPECT_EQ(group.FindMemberByFlags(0x4), static_cast<int>(overlay.GetObjectId()));
    EXPECT_EQ(group.FindMemberByFlags(0x1), -1);

    group.RestackMembers();
    POSITION pos = view.GetDrawObjList()->GetHeadPosition();
    EXPECT_EQ(view.GetDrawObjList()->GetNext(pos), &main) << "the non-overlay K-line figure goes first";
    // Only the figure moved to the front loses its highlight.
    EXPECT_FALSE(main.highlight);
    EXPECT_TRUE(overlay.highlight);
    // other is declared after view and so destroyed before it; emptying the list keeps view from
    // holding a pointer to a destroyed object.
    view.RemoveAllObjects();
}

}  // namespace
