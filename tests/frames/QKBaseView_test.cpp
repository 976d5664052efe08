#include "frames/QKBaseView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "comm/Packet.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKBase.h"
#include "draw/figures/LineStudy.h"
#include "draw/figures/LineStylePage.h"
#include "draw/figures/LineToolBase.h"
#include "draw/figures/TechKLine.h"
#include "platform/testing/Dialogs.h"
#include "tests/draw/figures/BarFixtures.h"
#include "frames/ChildFrame.h"
#include "frames/FrameCommandActions.h"
#include "controls/PrintOptions.h"
#include "controls/PymNewsPreView.h"
#include "controls/PymPrintWnd.h"
#include "platform/base/StringTable.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/frame/PrintInfo.h"
#include "platform/testing/Pixels.h"
#include "platform/testing/Window.h"
#include "tests/frames/FramesTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;
using tidemark::testing::DrainMessages;
using tidemark::testing::GrabWindow;

namespace {

constexpr COLORREF kBoxColor = RGB(200, 30, 40);
constexpr COLORREF kOverColor = RGB(20, 160, 60);

// A box in the view's logical units that fills itself and keeps the
// answers it is handed.
class CBox : public CQKDrawObj {
public:
    CBox(const RECT& rect, COLORREF color) : CQKDrawObj(&rect), m_color(color) {}
    void Draw(CDC* dc, const RECT*) override
    {
        CBrush brush;
        brush.CreateSolidBrush(m_color);
        dc->FillRect(&m_rect, &brush);
    }
    void OnUpdate(void* pNewData, CQKView*, int length) override { answers.push_back(pNewData); }
    void SetColor(COLORREF color) { m_color = color; }
    std::vector<void*> answers;

private:
    COLORREF m_color;
};

// A box with handles that follows the mouse while one is tracked: it keeps
// the handle codes its moves and double clicks come with.
class CHandleBox : public CBox {
public:
    explicit CHandleBox(const RECT& rect) : CBox(rect, kBoxColor) { AddStyle(0x4 | 0x1); }
    BOOL OnMouseMove(UINT, int, int, void* extra) override
    {
        moves.push_back(extra ? *static_cast<int*>(extra) : 0);
        return FALSE;
    }
    BOOL OnLButtonDblClk(UINT, int, int, void* extra) override
    {
        doubleClicks.push_back(extra ? *static_cast<int*>(extra) : 0);
        return TRUE;
    }
    std::vector<int> moves;
    std::vector<int> doubleClicks;
};

class CBoxView : public CQKBaseView {
    DECLARE_DYNCREATE(CBoxView)
public:
    CBoxView()
    {
        // One inch in from the top left, an inch wide and half an inch high;
        // a second box overlaps its right half.
        box = std::make_unique<CBox>(RECT{100, 100, 200, 150}, kBoxColor);
        over = std::make_unique<CBox>(RECT{150, 100, 250, 150}, kOverColor);
        AddObject(box.get());
        AddObject(over.get());
    }
    ~CBoxView() override { RemoveAllObjects(); }
    std::unique_ptr<CBox> box;
    std::unique_ptr<CBox> over;
};
IMPLEMENT_DYNCREATE(CBoxView, CQKBaseView)

// A box view that counts the property sheets it is asked for.
class CSheetView : public CBoxView {
    DECLARE_DYNCREATE(CSheetView)
public:
    int EditProperties(void** records) override
    {
        ++sheets;
        return CBoxView::EditProperties(records);
    }
    int sheets = 0;
};
IMPLEMENT_DYNCREATE(CSheetView, CBoxView)

class BaseViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        main->ShowWindow(SW_SHOW);
        ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CBoxView))->OpenDocumentFile(nullptr, TRUE, nullptr);
        auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        view = DYNAMIC_DOWNCAST(CBoxView, frame->GetActiveView());
        ASSERT_TRUE(view);
        ASSERT_TRUE(DrainMessages());
    }
    CPoint DeviceCentre(const RECT& logical)
    {
        CRect rect(logical);
        view->LogicalToDeviceRect(&rect);
        return rect.CenterPoint();
    }
    MainFrameScope main;
    CBoxView* view = nullptr;
};

TEST_F(BaseViewTest, ObjectsArePaintedInOrderOverTheBackground)
{
    auto grid = GrabWindow(view->m_hWnd, true);
    ASSERT_GT(grid.width, 300);
    tidemark::testing::SaveWindowPng(view->m_hWnd, testing_support::PicturePath("base_view.png"), true);
    CRect device(100, 100, 200, 150);
    view->LogicalToDeviceRect(&device);
    EXPECT_EQ(device, CRect(100, 100, 200, 150)) << "on screen a logical unit is a pixel";
    EXPECT_EQ(grid.at(device.left + 5, device.CenterPoint().y), kBoxColor);
    EXPECT_EQ(grid.at(device.right - 5, device.CenterPoint().y), kOverColor) << "the later object paints over";
    EXPECT_EQ(grid.at(5, 5), GetPublicData()->GetBackgroundColor());
    EXPECT_EQ(grid.at(grid.width - 1, grid.height - 1), GetPublicData()->GetBackgroundColor())
        << "the image reaches the window's last pixel";
    EXPECT_EQ(grid.at(device.left + 5, device.bottom + 5), GetPublicData()->GetBackgroundColor())
        << device.left << "," << device.top << "," << device.right << "," << device.bottom;
}

// A repaint of one object's area puts that area's new pixels in place and
// leaves every other pixel as it was.
TEST_F(BaseViewTest, ARepaintOfPartOfTheViewDrawsItInPlace)
{
    CRect over(150, 100, 250, 150);
    view->LogicalToDeviceRect(&over);
    const auto before = GrabWindow(view->m_hWnd, true);
    constexpr COLORREF kNewColor = RGB(30, 40, 200);
    view->over->SetColor(kNewColor);
    view->InvalidateRect(&over, FALSE);
    view->UpdateWindow();
    const auto after = GrabWindow(view->m_hWnd, true);
    tidemark::testing::SaveWindowPng(view->m_hWnd, testing_support::PicturePath("base_view_part.png"), true);
    int inPlace = 0, elsewhere = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            if (over.PtInRect(CPoint(x, y)))
                inPlace += after.at(x, y) == kNewColor;
            else
                elsewhere += after.at(x, y) != before.at(x, y);
        }
    EXPECT_EQ(inPlace, over.Width() * over.Height()) << "the repainted object in its place";
    EXPECT_EQ(elsewhere, 0) << "pixels outside it changed";
}

TEST_F(BaseViewTest, TheLastRegisteredOfOverlappingObjectsIsHit)
{
    const CPoint overlap = DeviceCentre(RECT{150, 100, 200, 150});
    EXPECT_EQ(view->HitObject(overlap), view->over.get());
    EXPECT_EQ(view->HitObject(DeviceCentre(RECT{100, 100, 150, 150})), view->box.get());
    EXPECT_EQ(view->HitObject(CPoint(2, 2)), nullptr);
}

TEST_F(BaseViewTest, APressSelectsOnlyWhileTheViewIsActive)
{
    const CPoint onBox = DeviceCentre(RECT{100, 100, 150, 150});
    view->SetViewActive(FALSE);
    view->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(onBox.x, onBox.y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(onBox.x, onBox.y));
    EXPECT_TRUE(view->GetSelectionList()->IsEmpty());
    EXPECT_EQ(::GetCapture(), nullptr);

    view->SetViewActive(TRUE);
    view->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(onBox.x, onBox.y));
    EXPECT_EQ(view->GetDragMode(), CQKBaseView::kDragMove);
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(onBox.x, onBox.y));
    ASSERT_EQ(view->GetSelectionList()->GetCount(), 1);
    EXPECT_EQ(view->GetSelectionList()->GetHead(), view->box.get());
    EXPECT_TRUE(view->box->IsSelected());

    // A band from an empty corner over both boxes selects both.
    const CPoint start(2, 2);
    const CPoint end = DeviceCentre(RECT{200, 140, 260, 160});
    view->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(start.x, start.y));
    EXPECT_EQ(view->GetDragMode(), CQKBaseView::kDragBand);
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
    EXPECT_EQ(view->GetSelectionList()->GetCount(), 2);
    EXPECT_EQ(::GetCapture(), nullptr);
}

// The band is outlined on screen while the mouse drags it and erased when
// the button comes up.
TEST_F(BaseViewTest, TheRubberBandIsOutlinedWhileDraggedAndErasedAfter)
{
    view->SetViewActive(TRUE);
    const COLORREF ground = GetPublicData()->GetBackgroundColor();
    const CPoint start(20, 200), end(300, 260);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 230));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(end.x, end.y));
    const auto dragged = GrabWindow(view->m_hWnd, true);
    tidemark::testing::SaveWindowPng(view->m_hWnd, testing_support::PicturePath("base_view_band.png"), true);
    int outline = 0, stale = 0;
    for (int x = start.x + 2; x < end.x - 2; ++x) {
        outline += dragged.at(x, start.y) != ground;
        stale += dragged.at(x, 230) != ground;  // the first move's bottom edge
    }
    EXPECT_GT(outline, (end.x - start.x) / 3) << "the band's top edge is drawn";
    EXPECT_EQ(stale, 0) << "the band of the earlier move is erased";
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
    const auto after = GrabWindow(view->m_hWnd, true);
    int left = 0;
    for (int x = start.x; x <= end.x; ++x)
        left += after.at(x, start.y) != ground || after.at(x, end.y - 1) != ground;
    EXPECT_EQ(left, 0) << "the outline is gone after the button comes up";
}

// A repaint while the band is dragged covers its outline; the next move and
// the release leave no outline of it behind.
TEST_F(BaseViewTest, ARepaintDuringTheBandLeavesNoOutlineBehind)
{
    view->SetViewActive(TRUE);
    const COLORREF ground = GetPublicData()->GetBackgroundColor();
    const CPoint start(20, 200), first(150, 230), end(300, 260);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(first.x, first.y));
    view->Invalidate(FALSE);
    view->UpdateWindow();
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(end.x, end.y));
    const auto dragged = GrabWindow(view->m_hWnd, true);
    int stale = 0;
    for (int x = start.x + 2; x < first.x - 2; ++x)
        stale += dragged.at(x, first.y - 1) != ground;
    EXPECT_EQ(stale, 0) << "the band before the repaint is not drawn back";
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
    const auto after = GrabWindow(view->m_hWnd, true);
    int left = 0;
    for (int x = start.x; x <= end.x; ++x)
        left += after.at(x, start.y) != ground || after.at(x, end.y - 1) != ground;
    EXPECT_EQ(left, 0) << "the outline is gone after the button comes up";
}

// A press on a handle of the one selected object tracks it: the moves reach
// the objects that follow the mouse with the handle's code, and a double
// click hands the object the handle under it.
TEST_F(BaseViewTest, AHandleOfTheSelectedObjectIsTrackedWithTheMouse)
{
    CHandleBox handles(RECT{300, 200, 400, 260});
    view->AddObject(&handles);
    view->SetViewActive(TRUE);
    const CPoint inside(350, 230);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
    ASSERT_EQ(view->GetSelectionList()->GetCount(), 1);

    // Handle 5 is the bottom-right corner (the point just inside it hits
    // the object).
    const CPoint corner(399, 259);
    handles.moves.clear();
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(corner.x, corner.y));
    EXPECT_EQ(view->GetDragMode(), CQKBaseView::kDragHandle);
    EXPECT_EQ(view->GetHandleCode(), 5);
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(420, 280));
    EXPECT_EQ(handles.moves, std::vector<int>{5});
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(420, 280));
    EXPECT_EQ(handles.moves.size(), 1u) << "a move to the same point is dropped";
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(420, 280));
    EXPECT_EQ(::GetCapture(), nullptr);
    // Over the handle without a button, its cursor shows.
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(corner.x, corner.y));
    EXPECT_EQ(::GetCursor(), handles.GetHandleCursor(5));

    view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(corner.x, corner.y));
    view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    EXPECT_EQ(handles.doubleClicks, (std::vector<int>{5, 0}));
    view->RemoveObject(&handles);
}

// While the current pane pans the press takes no capture and every object
// that follows the mouse gets the moves.
TEST_F(BaseViewTest, APanningPaneTakesTheMovesWithoutCapture)
{
    CHandleBox pane(RECT{300, 200, 400, 260});
    pane.AddStyle(0x8000);
    view->AddObject(&pane);
    view->SetCurrentPane(&pane);
    view->SetViewActive(TRUE);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(::GetCapture(), nullptr);
    pane.moves.clear();
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 12));
    EXPECT_EQ(pane.moves.size(), 1u);
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 12));
    view->SetCurrentPane(nullptr);
    view->RemoveObject(&pane);
}

// What was drawn over the view since its last paint goes when the cached
// image is drawn back.
TEST_F(BaseViewTest, TheCachedImageOfTheLastPaintIsDrawnBack)
{
    view->Invalidate(FALSE);
    view->UpdateWindow();
    const auto painted = GrabWindow(view->m_hWnd, true);
    {
        CClientDC dc(view);
        CBrush brush;
        brush.CreateSolidBrush(RGB(255, 255, 255));
        CRect scribble(110, 110, 240, 140);
        dc.FillRect(&scribble, &brush);
    }
    ASSERT_NE(GrabWindow(view->m_hWnd, true).at(120, 120), painted.at(120, 120));
    {
        CClientDC dc(view);
        view->DrawCachedImage(&dc);
    }
    const auto restored = GrabWindow(view->m_hWnd, true);
    int changed = 0;
    for (int y = 0; y < restored.height; ++y)
        for (int x = 0; x < restored.width; ++x)
            changed += restored.at(x, y) != painted.at(x, y);
    EXPECT_EQ(changed, 0);
}

// The view's picture as a .bmp file: the objects in their colours.
TEST_F(BaseViewTest, ThePictureIsSavedAsABitmapFile)
{
    testing_support::TempDir dir;
    const std::string path = (dir.path() / "page.bmp").string();
    ASSERT_TRUE(view->SaveImageAs(path.c_str(), 0, 0));
    CBitmap loaded;
    HBITMAP handle = static_cast<HBITMAP>(::LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(handle, nullptr) << "not a readable bitmap";
    loaded.Attach(handle);
    CClientDC window(view);
    CDC memory;
    memory.CreateCompatibleDC(&window);
    CBitmap* old = memory.SelectObject(&loaded);
    EXPECT_EQ(memory.GetPixel(110, 125), kBoxColor);
    EXPECT_EQ(memory.GetPixel(240, 125), kOverColor);
    EXPECT_EQ(memory.GetPixel(5, 5), GetPublicData()->GetBackgroundColor());
    memory.SelectObject(old);
    EXPECT_FALSE(view->SaveImageAs("", 0, 0));
}

TEST_F(BaseViewTest, EveryObjectGetsTheAnswerInListOrder)
{
    uint8_t answer[20] = {};
    CommEvent event;
    event.m_nEvent = COMM_EVENT_DATA;
    event.m_pData = answer;
    event.m_nTotal = sizeof answer;
    EXPECT_EQ(view->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event)), 0);
    EXPECT_EQ(view->box->answers, std::vector<void*>{answer});
    EXPECT_EQ(view->over->answers, std::vector<void*>{answer});
    event.m_pData = nullptr;
    view->SendMessage(RWM_PYM_COMM_DATA, 0, reinterpret_cast<LPARAM>(&event));
    view->SendMessage(RWM_PYM_COMM_DATA, 0, 0);
    EXPECT_EQ(view->box->answers.size(), 1u) << "no packet, nothing handed on";
}

// 属性 of a study drawn on a chart in the page: the page view shows the
// sheet over the study's pen, and what is accepted there is the study's.
TEST(BaseViewProperties, AStudysSheetIsThePageViewsAndItsChoiceTakesEffect)
{
    MainFrameScope main;
    ASSERT_TRUE(main.get());
    ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CSheetView))->OpenDocumentFile(nullptr, TRUE, nullptr);
    auto* frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
    ASSERT_TRUE(frame);
    auto* view = DYNAMIC_DOWNCAST(CSheetView, frame->GetActiveView());
    ASSERT_TRUE(view);
    testing_support::TempDir dir;
    const std::string profile = dir.write("LumoStar.ini", "[system]\n");
    SetProgramProfilePath(profile.c_str());
    SetLineStudyFactory(CreateBuiltinLineStudy);
    RECT area{0, 0, 800, 400};
    CDrawTechKLine figure(&area, "K", 4);
    const std::vector<KLineRecord> bars = bar_fixtures::MakeBars(300);
    figure.SetBars(bars.data(), 300);
    figure.SetView(view);
    RECT drawn{200, 300, 600, 100};
    std::unique_ptr<CLineStudy> study = figure.CreateLineStudy(30294, &drawn);
    auto* line = static_cast<CLineToolBase*>(study.get());
    figure.AddLineStudy(std::move(study));
    figure.SelectLineStudy(line);

    std::string caption;
    tidemark::testing::OnNextDialog([&](tidemark::testing::DialogDriver& d) {
        caption = d.Caption();
        for (HWND page = ::GetWindow(d.hwnd(), GW_CHILD); page; page = ::GetWindow(page, GW_HWNDNEXT))
            if (::GetDlgItem(page, CLineStylePage::kColorCombo))
                tidemark::testing::DialogDriver(page).Select(CLineStylePage::kColorCombo, 1);  // 蓝色
        d.Click(IDOK);
    });
    EXPECT_EQ(figure.OnViewNotify(view, 0, 0), 1);
    EXPECT_EQ(view->sheets, 1) << "the sheet is not the page view's";
    EXPECT_EQ(caption, "属性");
    EXPECT_EQ(line->PenColor(), RGB(0, 0, 255)) << "the choice did not reach the study";

    // Cancelled, nothing changes; a request without a pen shows nothing.
    tidemark::testing::OnNextDialog([](tidemark::testing::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_EQ(figure.OnViewNotify(view, 0, 0), 1);
    EXPECT_EQ(line->PenColor(), RGB(0, 0, 255));
    void* none[] = {nullptr};
    EXPECT_EQ(view->EditProperties(none), 0);
    EXPECT_EQ(tidemark::testing::ClearPendingHooks(), 0);
    SetLineStudyFactory(nullptr);
    SetProgramProfilePath(nullptr);
    frame->DestroyWindow();
}

TEST(BaseViewPrinting, TheScreenWidthChoosesThePaperScale)
{
    struct Case {
        int width;
        double scale;
    } cases[] = {{800, 2.4}, {640, 1.8}, {1024, 3.0}, {1920, 3.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CQKBaseView::PrintScale(c.width), c.scale) << c.width;
}

// Colour c with every channel inverted, as the page's picture prints.
COLORREF Inverted(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

TEST_F(BaseViewTest, APrintedPageHasItsHeaderThePictureInvertedAndItsFooter)
{
    // A page of paper at 300 dots per inch is larger than needed; the
    // scratch image stands in for the printer with its own resolution.
    tidemark::testing::ScratchDC paper(1700, 2200);
    CDC dc;
    dc.Attach(paper.dc());
    dc.m_bPrinting = TRUE;
    CPrintInfo info;
    info.SetMaxPage(1);
    info.m_rectDraw.SetRect(0, 0, 1700, 2200);
    view->OnBeginPrinting(&dc, &info);
    view->OnPrint(&dc, &info);
    dc.Detach();
    const auto& m = view->GetPrintMetrics();
    ASSERT_GT(m.lineHeight, 0);
    const tidemark::testing::PixelGrid grid = paper.Pixels();
    tidemark::testing::SavePng(paper.bitmap(), testing_support::PicturePath("base_view_print.png"));

    auto darkInRow = [&](int y) {
        int dark = 0;
        for (int x = 0; x < grid.width; ++x)
            dark += GetRValue(grid.at(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    const int margin = 4 * m.charWidth;
    EXPECT_GT(darkInRow(margin + 2 * m.lineHeight), grid.width / 2) << "the line under the header";
    EXPECT_GT(darkInRow(m.footerTop), grid.width / 2) << "the line over the footer";
    int titleInk = 0;
    for (int y = margin; y < margin + 2 * m.lineHeight - 2; ++y)
        titleInk += darkInRow(y);
    EXPECT_GT(titleInk, 0) << "the page's title in the header";

    // The picture prints inverted (the dark screen background white): its
    // background and the boxes in their inverted colours.
    bool sawBox = false;
    bool sawOver = false;
    const int bodyY = margin + 3 * m.lineHeight + 4;
    EXPECT_EQ(grid.at(margin + 4, bodyY + 4), Inverted(GetPublicData()->ColorOf(4)));
    EXPECT_EQ(grid.at(grid.width - margin / 2, m.footerTop - m.lineHeight), RGB(255, 255, 255))
        << "the paper outside the picture stays white";
    for (int y = bodyY; y < m.footerTop && !(sawBox && sawOver); y += 2)
        for (int x = margin; x < grid.width - margin; x += 2) {
            sawBox = sawBox || grid.at(x, y) == Inverted(kBoxColor);
            sawOver = sawOver || grid.at(x, y) == Inverted(kOverColor);
        }
    EXPECT_TRUE(sawBox);
    EXPECT_TRUE(sawOver);
}

TEST_F(BaseViewTest, PrintingToAFileMakesOnePage)
{
    testing_support::TempDir dir;
    const std::string path = (dir / "page.pdf").string();
    CPrintInfo info;
    info.m_bDirect = TRUE;
    info.m_strDevice = "PDF";
    info.m_strOutput = path.c_str();
    ASSERT_TRUE(view->PrintDocument(info));
    EXPECT_EQ(info.GetMaxPage(), 1u);
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

// The preview's typed margins move the printed page; its typed title stands
// in the header instead of the page's own.
TEST_F(BaseViewTest, ThePreviewsMarginsAndTitleGoOnPaper)
{
    auto print = [&](const PrintOptions& options) {
        *GetPrintOptions() = options;
        tidemark::testing::ScratchDC paper(1700, 2200);
        CDC dc;
        dc.Attach(paper.dc());
        dc.m_bPrinting = TRUE;
        CPrintInfo info;
        info.SetMaxPage(1);
        info.m_rectDraw.SetRect(0, 0, 1700, 2200);
        view->OnBeginPrinting(&dc, &info);
        view->OnPrint(&dc, &info);
        dc.Detach();
        return paper.Pixels();
    };
    // The first dark row of the header line and the leftmost dark column of it.
    auto headerLine = [](const tidemark::testing::PixelGrid& grid) {
        for (int y = 0; y < grid.height; ++y) {
            int first = -1;
            int dark = 0;
            for (int x = 0; x < grid.width; ++x)
                if (GetRValue(grid.at(x, y)) < 100) {
                    ++dark;
                    if (first < 0)
                        first = x;
                }
            if (dark > grid.width / 2)
                return CPoint(first, y);
        }
        return CPoint(-1, -1);
    };
    const PrintOptions saved = *GetPrintOptions();
    const CPoint plain = headerLine(print(PrintOptions{}));
    PrintOptions moved;
    moved.leftMargin = 50;  // half an inch
    moved.topMargin = 100;  // an inch
    const int dpi = GetDeviceCaps(tidemark::testing::ScratchDC(10, 10).dc(), LOGPIXELSY);
    const CPoint shifted = headerLine(print(moved));
    *GetPrintOptions() = saved;
    ASSERT_GE(plain.y, 0);
    EXPECT_EQ(shifted.x - plain.x, dpi / 2);
    EXPECT_EQ(shifted.y - plain.y, dpi);

    // A typed title is centred: ink on both sides of the middle.
    PrintOptions titled;
    titled.title = "我的打印标题";
    const tidemark::testing::PixelGrid grid = print(titled);
    *GetPrintOptions() = saved;
    const auto& m = view->GetPrintMetrics();
    int left = 0;
    int right = 0;
    for (int y = 4 * m.charWidth; y < 4 * m.charWidth + 2 * m.lineHeight - 2; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (GetRValue(grid.at(x, y)) < 100)
                (x < grid.width / 2 ? left : right) += 1;
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0) << "centred, not at the left margin";
}

// The print preview opens in a top-level frame of its own, titled by the
// program; asked again it shows the same frame; when it goes the view's
// pointer to it is cleared.
TEST_F(BaseViewTest, ThePreviewOpensInAFrameOfItsOwn)
{
    ASSERT_TRUE(tidemark::LoadStringTable(nullptr, "tidemark"));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_TRUE(DrainMessages());
    CPymPrintWnd* frame = view->GetPreviewFrame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(::IsWindow(frame->m_hWnd));
    // The frame's title update keeps the program's title as the caption.
    frame->OnUpdateFrameTitle(TRUE);
    CString caption;
    frame->GetWindowText(caption);
    EXPECT_STREQ(caption.GetString(), "星桥财富终端");
    EXPECT_EQ(frame->GetParent(), nullptr) << "a top-level window, not a page";
    auto* preview = DYNAMIC_DOWNCAST(CPymNewsPreView, frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetPrintView(), view);
    EXPECT_TRUE(preview->IsEditable());
    frame->MoveWindow(0, 0, 700, 600);
    ASSERT_TRUE(DrainMessages());
    const std::string picture = testing_support::PicturePath("base_view_preview.png");
    tidemark::testing::SaveWindowPng(frame->m_hWnd, picture);

    // The page as previewed, at the preview's small size: header line near
    // the top, footer line near the bottom (measured for the small page,
    // not for the printer).
    // (The page is as tall as the paper's proportions make it.)
    tidemark::testing::ScratchDC small(340, 600);
    CDC dc;
    dc.Attach(small.dc());
    ASSERT_TRUE(preview->RenderPage(1, &dc, CRect(0, 0, 340, 600)));
    dc.Detach();
    const tidemark::testing::PixelGrid page = small.Pixels();
    std::vector<int> lines;
    for (int y = 0; y < page.height; ++y) {
        int dark = 0;
        for (int x = 0; x < page.width; ++x)
            dark += GetRValue(page.at(x, y)) < 100 ? 1 : 0;
        if (dark > page.width * 3 / 4)
            lines.push_back(y);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines.front(), 340 / 8) << "the header line";
    EXPECT_GT(lines.back(), 340) << "the footer line, below a page's width";

    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    EXPECT_EQ(view->GetPreviewFrame(), frame) << "shown again, not a second one";
    frame->DestroyWindow();
    ASSERT_TRUE(DrainMessages());
    EXPECT_EQ(view->GetPreviewFrame(), nullptr);
}

// The preview draws the view that opened it: when the page goes, the
// preview goes with it, and its end touches neither the view nor the
// view's pointer to it (both freed by then).
TEST_F(BaseViewTest, ThePreviewGoesWithTheViewItDraws)
{
    ASSERT_TRUE(tidemark::LoadStringTable(nullptr, "tidemark"));
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_TRUE(DrainMessages());
    CPymPrintWnd* frame = view->GetPreviewFrame();
    ASSERT_TRUE(frame);
    const HWND preview = frame->m_hWnd;
    ASSERT_TRUE(::IsWindow(preview));
    view->GetParentFrame()->DestroyWindow();
    ASSERT_TRUE(DrainMessages());
    EXPECT_FALSE(::IsWindow(preview));
}

// A line tool is kept unless the current pane pans; the other commands go
// to the pane's line-study actions.
TEST_F(BaseViewTest, LineToolsAreRefusedWhileThePanePans)
{
    std::vector<CString> boxes;
    SetFrameMessageBox([&](HWND, const CString& text, const char*, UINT, const char*) {
        boxes.push_back(text);
        return IDOK;
    });
    CBox pane(RECT{0, 0, 10, 10}, kBoxColor);
    view->SetCurrentPane(&pane);
    view->SendMessage(WM_COMMAND, 30295, 0);
    EXPECT_EQ(view->m_nDrawingTool, 30295u);
    pane.AddStyle(0x8000);
    view->SendMessage(WM_COMMAND, 30300, 0);
    EXPECT_EQ(view->m_nDrawingTool, 30295u) << "the previous tool stays";
    EXPECT_EQ(boxes, std::vector<CString>{"在平移状态下不能画线!"});
    view->SendMessage(WM_COMMAND, 30318, 0);
    EXPECT_EQ(view->m_nDrawingTool, 30295u);
    view->SetCurrentPane(nullptr);
    SetFrameMessageBox(nullptr);
}

}  // namespace
