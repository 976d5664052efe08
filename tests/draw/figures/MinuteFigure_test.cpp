/*
 * Checks how a minute figure converts between bars, values and pixels, and how it creates, copies
 * and deletes line studies on view commands. A derived figure lays out evenly spaced slots with
 * round numbers, so expected pixels can be worked out by hand. The study tests set a factory first
 * and pass a view that records repaint requests; commands that copy or delete act on the selected
 * study, so selection comes before them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "draw/base/QKView.h"
#include "draw/figures/MinuteFigure.h"

namespace {

// A figure whose slots sit every `pitch` pixels from drawing left + 1 and
// whose grid columns split the drawing width in four.
class SlotFigure : public CQKMinuteFigure {
public:
    SlotFigure(const RECT& r, int slots) : CQKMinuteFigure(&r, 0, 0, 0, 0)
    {
        // The slot count must be set before the layout is computed, since the layout divides the
        // width by it.
        m_nBarSlots = slots;
        RecalAxisScalePos();
    }
    void RecalAxisScalePos() override
    {
        m_barPositions.clear();
        m_columnPositions.clear();
        // With fewer than two slots there is no pitch and the division below would be by zero.
        // Both lists stay empty, and BarFromX answers -1 for such a figure.
        if (m_nBarSlots < 2)
            return;
        const double pitch = static_cast<double>(m_drawRect.right - m_drawRect.left - 2) / (m_nBarSlots - 1);
        // The second field is the slot index times ten, so a search result of 30 can be recognised
        // as slot 3.
        for (int i = 0; i < m_nBarSlots; ++i)
            m_barPositions.push_back(BarSlot{static_cast<float>(m_drawRect.left + 1 + i * pitch), i * 10});
        m_nColumnCount = 4;
        // Four columns need five grid lines. The added half makes the cut to whole pixels land
        // right: the last line is 202.5 and reads back as 202.
        for (int c = 0; c <= 4; ++c)
            m_columnPositions.push_back(m_drawRect.left + (m_drawRect.right - m_drawRect.left) * c / 4.0f + 0.5f);
        RECT r = m_drawRect;
        // With no axis strips the plot fills the drawing rectangle, so values map onto the full
        // height of 100 pixels.
        m_pEngine->SetStyle(0);
        m_pEngine->SetAxisStrips(0, 0, 0, 0);
        m_pEngine->SetRect(&r);
    }
};

// 11 slots over 100..202: pitch 10, slot i at 101 + 10 i.
SlotFigure MakeFigure() { return SlotFigure(RECT{100, 0, 202, 100}, 11); }

TEST(MinuteFigureTest, BarAndColumnPositionsWithTheirBounds)
{
    SlotFigure f = MakeFigure();
    EXPECT_FLOAT_EQ(f.GetBarX(0), 101.0f);
    EXPECT_FLOAT_EQ(f.GetBarX(10), 201.0f);
    EXPECT_FLOAT_EQ(f.GetBarX(11), -1.0f) << "the slot count itself is outside";
    EXPECT_FLOAT_EQ(f.GetBarX(-1), -1.0f);
    EXPECT_EQ(f.GetColumnX(0), 100);
    EXPECT_EQ(f.GetColumnX(4), 202) << "the column count gives the last grid line";
    EXPECT_EQ(f.GetColumnX(5), -1);
}

TEST(MinuteFigureTest, BarFromX)
{
    SlotFigure f = MakeFigure();
    // With exact FALSE the position rounds down: x 110 is 0.9 pitches from slot 0 and gives 0, and
    // x 95 is -0.6 and gives -1. With exact TRUE it rounds up, so x 102 gives 1 and x 112 gives 2.
    // x 250 would be slot 15 of 11 and gives -1.
    struct {
        int x;
        BOOL exact;
        int bar;
    } cases[] = {
        {101, FALSE, 0}, {110, FALSE, 0}, {111, FALSE, 1}, {200, FALSE, 9}, {201, FALSE, 10},
        {95, FALSE, -1},  // less than one pitch left of slot 0
        {85, FALSE, -2},
        {100, TRUE, 0},  {101, TRUE, 0},  {102, TRUE, 1}, {111, TRUE, 1}, {112, TRUE, 2},
        {250, TRUE, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.BarFromX(c.x, 50, c.exact), c.bar) << "x " << c.x << " exact " << c.exact;
    SlotFigure single(RECT{0, 0, 100, 100}, 1);
    EXPECT_EQ(single.BarFromX(50, 50, FALSE), -1);
}

TEST(MinuteFigureTest, DataToPixelAndBack)
{
    SlotFigure f = MakeFigure();
    POINT p{};
    f.m_valueMin = CalcValue(10.0);
    f.m_valueMax = CalcValue(10.0);
    f.DataToPixel(&p, 3, 10);
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, -1) << "an empty range has no pixels";

    f.m_valueMax = CalcValue(10.5);
    f.DataToPixel(&p, 3, 10.4);
    EXPECT_EQ(p.y, 100) << "a range below 1 leaves every value on the bottom";

    f.m_valueMin = CalcValue(0.0);
    f.m_valueMax = CalcValue(50.0);
    f.DataToPixel(&p, 3, 25);
    // Slot 3 starts at 131 and the point lies half a pitch further, at 136. The extra 5 pixels
    // keep the way back inside bar 3.
    EXPECT_EQ(p.x, 101 + 35);
    EXPECT_EQ(p.y, 50);

    DataPoint d = f.PixelToData(136, 50);
    EXPECT_EQ(d.bar, 3);
    EXPECT_DOUBLE_EQ(d.value, 25.0);
}

TEST(MinuteFigureTest, BarSpanAndPointSearch)
{
    SlotFigure f = MakeFigure();
    RECT r{};
    // The left edge is one pixel before slot 2, at 121 - 1. Bar 5 is left out, so the right edge
    // is one pixel past slot 4, at 141 + 1.
    f.GetBarSpanRect(2, 5, &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.right, 142) << "the last bar is exclusive";
    f.GetBarSpanRect(0, 20, &r);
    EXPECT_EQ(r.left, 100) << "raised to the drawing edge";
    EXPECT_EQ(r.right, 202) << "a bar past the end takes the last slot";

    f.m_nVisibleBars = 11;
    const std::vector<BarSlot>& slots = f.m_barPositions;
    int x = 131;
    EXPECT_EQ(f.FindPointAt(slots.data(), 10.0f, &x), 30);
    // 135 is 4 pixels from slot 3 at 131 and 6 from slot 4 at 141, so slot 3 wins.
    x = 135;
    EXPECT_EQ(f.FindPointAt(slots.data(), 10.0f, &x), 30) << "half a pitch either way";
    x = 400;
    EXPECT_EQ(f.FindPointAt(slots.data(), 10.0f, &x), -1);
    EXPECT_EQ(f.FindPointAt(slots.data(), 0.0f, &x), -1);
}

TEST(MinuteFigureTest, PriceScaleAndIndicatorNames)
{
    SlotFigure f = MakeFigure();
    // With TRUE the decimals follow from the scale, three for 1000; with FALSE the second argument
    // is used as given.
    f.SetPriceScale(1000, 4, TRUE);
    EXPECT_EQ(f.m_nPriceDecimals, 3);
    f.SetPriceScale(1000, 4, FALSE);
    EXPECT_EQ(f.m_nPriceDecimals, 4);
    // The kind must be set before the name, because its number is appended. HasIndicatorName then
    // finds the name without that number, and an empty name matches nothing.
    f.SetKind(2);
    f.SetNameWithIndex("VOL");
    EXPECT_STREQ(f.m_strIndicatorNames.GetString(), "VOL2");
    EXPECT_TRUE(f.HasIndicatorName("VOL"));
    EXPECT_FALSE(f.HasIndicatorName("MACD"));
    EXPECT_FALSE(f.HasIndicatorName(""));
}

// A study that owns its points, as the channel and regression studies do.
class OwningStudy : public CLineStudy {
public:
    void Draw(CDC*, const RECT*) override {}
    RECT* GetRect(RECT* out) const override
    {
        *out = m_rect;
        return out;
    }
    BOOL SetRect(const RECT* rect, CQKView*) override
    {
        m_rect = *rect;
        return TRUE;
    }
    void CopyFrom(const CLineStudy& other) override
    {
        const auto& o = static_cast<const OwningStudy&>(other);
        // Copies the vector itself, not the pointer, so each study deletes its own. The rectangle
        // is not copied here; the copy gets its place through SetRect.
        m_points = std::make_unique<std::vector<POINT>>(*o.m_points);
        m_text = o.m_text;
    }
    RECT m_rect{};
    std::unique_ptr<std::vector<POINT>> m_points = std::make_unique<std::vector<POINT>>();
    std::string m_text;
};

class RecordingView : public CQKView {
public:
    BOOL InvalidateObject(CQKBase* object) override
    {
        invalidated.push_back(object);
        return TRUE;
    }
    std::vector<CQKBase*> invalidated;
};

class StudyFactoryScope {
public:
    StudyFactoryScope()
    {
        SetLineStudyFactory([](UINT command) -> std::unique_ptr<CLineStudy> {
            if (command == 30294)
                return std::make_unique<OwningStudy>();
            return nullptr;
        });
    }
    ~StudyFactoryScope() { SetLineStudyFactory(nullptr); }
};

TEST(MinuteFigureTest, CopiedStudyOwnsItsOwnPartsAndSitsTenPixelsOff)
{
    StudyFactoryScope factory;
    RecordingView view;
    SlotFigure f = MakeFigure();
    RECT r{110, 20, 150, 60};
    std::unique_ptr<CLineStudy> made = f.CreateLineStudy(30294, &r);
    ASSERT_NE(made, nullptr);
    // The raw pointer stays valid after the move below, because only ownership passes to the
    // figure and the study keeps its address.
    auto* source = static_cast<OwningStudy*>(made.get());
    source->m_points->push_back(POINT{1, 2});
    source->m_text = "trend";
    f.AddLineStudy(std::move(made));
    f.SelectLineStudy(source);

    // Command 1 copies the selected study and selects the copy. The offset shows in its corner:
    // 110 and 20 become 120 and 30.
    ASSERT_EQ(f.OnViewNotify(&view, 1, 0), 1);
    ASSERT_EQ(f.LineStudies().size(), 2u);
    auto* copy = static_cast<OwningStudy*>(f.SelectedStudy());
    ASSERT_NE(copy, source) << "the copy is selected";
    EXPECT_NE(copy->m_points.get(), source->m_points.get()) << "owned parts are not shared";
    EXPECT_EQ(copy->m_text, "trend");
    EXPECT_EQ(copy->m_rect.left, 120);
    EXPECT_EQ(copy->m_rect.top, 30);
    EXPECT_EQ(copy->m_pOwner, &f);
    EXPECT_EQ(view.invalidated.size(), 1u);

    // Deleting the source (the delete key path) leaves the copy's parts alive.
    f.SelectLineStudy(source);
    // Command 2 deletes the selected study. The source pointer must not be used from here on,
    // while the copy must still reach its own points.
    EXPECT_EQ(f.OnViewNotify(&view, 2, 0), 1);
    ASSERT_EQ(f.LineStudies().size(), 1u);
    ASSERT_EQ(copy->m_points->size(), 1u);
    EXPECT_EQ((*copy->m_points)[0].y, 2);

    EXPECT_EQ(f.OnViewNotify(&view, 6, 1), 1) << "command 6 counts the studies";
    EXPECT_EQ(f.OnViewNotify(&view, 3, 1), 1);
    // The first call emptied the list, so the second has nothing to delete and reports 0.
    EXPECT_EQ(f.OnViewNotify(&view, 3, 1), 0) << "delete-all without studies";
}

TEST(MinuteFigureTest, UnknownStudiesAreNotMade)
{
    StudyFactoryScope factory;
    SlotFigure f = MakeFigure();
    RECT r{0, 0, 10, 10};
    // The factory returns null for both ids, and CreateLineStudy must pass that on. Copying fails
    // the same way for a study whose command has no factory entry, and for a null source, without
    // adding anything to the list.
    EXPECT_EQ(f.CreateLineStudy(30295, &r), nullptr);
    EXPECT_EQ(f.CreateLineStudy(12, &r), nullptr);
    OwningStudy unregistered;
    unregistered.m_nCommand = 99;
    EXPECT_FALSE(f.CopyLineStudy(&unregistered, nullptr));
    EXPECT_FALSE(f.CopyLineStudy(nullptr, nullptr));
    EXPECT_TRUE(f.LineStudies().empty());
}

}  // namespace
