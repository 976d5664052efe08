/*
 * Checks the life of GDI objects: what their records hold, who owns a handle and when it dies. The
 * raw calls come first, then the wrappers, where a CPen, CBrush or CDC owns its handle and
 * FromHandle finds that owner or makes a temporary. GetObjectType serves throughout as the test
 * for life, since it gives 0 for a handle that no longer names an object. Handles are copied out
 * of inner blocks so that they can still be asked about after their owner has gone.
 */
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/testing/Pixels.h"

using tidemark::testing::ScratchDC;

namespace {

TEST(Objects, RecordsDescribeWhatWasCreated)
{
    HPEN pen = ::CreatePen(PS_DASH, 3, RGB(1, 2, 3));
    LOGPEN lp{};
    // Without a buffer the call only reports how many bytes the record needs.
    EXPECT_EQ(::GetObjectA(pen, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
    EXPECT_EQ(::GetObjectA(pen, sizeof(lp), &lp), static_cast<int>(sizeof(LOGPEN)));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    // The width is stored in a POINT, of which only x counts.
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(::GetObjectType(pen), OBJ_PEN);

    HBRUSH hatch = ::CreateHatchBrush(HS_CROSS, RGB(9, 8, 7));
    LOGBRUSH lb{};
    ::GetObjectA(hatch, sizeof(lb), &lb);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    EXPECT_EQ(lb.lbColor, RGB(9, 8, 7));
    EXPECT_EQ(::CreateHatchBrush(17, 0), nullptr) << "an unknown hatch";

    // The 1 after the weight is the italic flag. A negative height asks for the height of the
    // characters rather than of the cell, and it has to come back with its sign.
    HFONT font = ::CreateFontA(-15, 0, 0, 0, FW_BOLD, 1, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
    LOGFONT lf{};
    ::GetObjectA(font, sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, -15);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_STREQ(lf.lfFaceName, "黑体");

    HDC screen = ::GetDC(nullptr);
    // The bitmap takes its pixel format from the screen DC, hence 32 bits and rows of 13 * 4 = 52
    // bytes. It does not need that DC afterwards.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 13, 7);
    ::ReleaseDC(nullptr, screen);
    BITMAP bm{};
    ::GetObjectA(bitmap, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 13);
    EXPECT_EQ(bm.bmHeight, 7);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 52);

    for (HGDIOBJ o : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(hatch), static_cast<HGDIOBJ>(font),
                      static_cast<HGDIOBJ>(bitmap)}) {
        EXPECT_TRUE(::DeleteObject(o));
        EXPECT_EQ(::GetObjectType(o), 0u) << "a deleted handle names nothing";
        // A second delete has to fail rather than report success for a handle that is already
        // dead.
        EXPECT_FALSE(::DeleteObject(o));
    }
}

TEST(Objects, StockObjectsAreSharedAndSurviveDeleteObject)
{
    HGDIOBJ black = ::GetStockObject(BLACK_PEN);
    EXPECT_EQ(black, ::GetStockObject(BLACK_PEN));
    // Deleting a stock object reports success but does nothing, so code that deletes whatever it
    // holds needs no special case.
    EXPECT_TRUE(::DeleteObject(black));
    EXPECT_EQ(::GetObjectType(black), OBJ_PEN);
    for (int index : {WHITE_BRUSH, NULL_BRUSH, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_FIXED_FONT,
                      ANSI_VAR_FONT, DEFAULT_PALETTE})
        EXPECT_NE(::GetStockObject(index), nullptr) << index;
    EXPECT_EQ(::GetStockObject(99), nullptr);
    LOGFONT gui{};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui);
    EXPECT_STREQ(gui.lfFaceName, "宋体");
    // Nine points at 96 dots per inch: 9 * 96 / 72 = 12, negative for character height.
    EXPECT_EQ(gui.lfHeight, -12);
}

TEST(Objects, SelectObjectReturnsWhatWasSelected)
{
    ScratchDC s(4, 4);
    EXPECT_EQ(::GetCurrentObject(s.dc(), OBJ_FONT), ::GetStockObject(SYSTEM_FONT));
    HPEN pen = ::CreatePen(PS_SOLID, 1, 0);
    // A new DC starts with the black stock pen, which is therefore the first object handed back.
    // The next line swaps it in again, so the pen is free when it is deleted below.
    EXPECT_EQ(::SelectObject(s.dc(), pen), ::GetStockObject(BLACK_PEN));
    EXPECT_EQ(::SelectObject(s.dc(), ::GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(::SelectObject(s.dc(), nullptr), nullptr);
    EXPECT_EQ(::SelectObject(nullptr, pen), nullptr);
    ::DeleteObject(pen);
}

TEST(Objects, FromHandleGivesTheOwnerOrATemporaryOfTheRightClass)
{
    CPen pen(PS_SOLID, 2, RGB(10, 20, 30));
    ASSERT_NE(pen.GetSafeHandle(), nullptr);
    // A wrapper that owns a handle is registered under it, so the lookup finds the very same
    // object and makes no temporary.
    EXPECT_EQ(CPen::FromHandle(pen), &pen);
    CGdiObject* stock = CGdiObject::FromHandle(::GetStockObject(WHITE_BRUSH));
    ASSERT_NE(stock, nullptr);
    // The class of the temporary follows from the type of the handle, even when the lookup goes
    // through the base class.
    EXPECT_TRUE(stock->IsKindOf(RUNTIME_CLASS(CBrush)));
    EXPECT_EQ(CGdiObject::FromHandle(::GetStockObject(WHITE_BRUSH)), stock) << "one temporary per handle";
    // This destroys the temporaries, so stock must not be used from here on. Only the handle may
    // be asked about.
    CGdiObject::DeleteTempMap();
    EXPECT_EQ(::GetObjectType(::GetStockObject(WHITE_BRUSH)), OBJ_BRUSH) << "temporaries never delete handles";

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CPen* old = dc.SelectObject(&pen);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->m_hObject, ::GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.SelectObject(old), &pen);
    EXPECT_EQ(CDC::FromHandle(dc.m_hDC), &dc);
}

// A pen that went while still selected leaves its dead handle in the DC: the
// next selection hands back no object rather than a bare object posing as a
// pen, and the DC goes on drawing with the new one.
TEST(Objects, SelectingOverADeletedObjectReturnsNoObjectOfTheWrongClass)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // Selecting the black pen over itself is a way to get a CPen pointer to it, which is needed to
    // put it back at the end.
    CPen* original = dc.SelectObject(CPen::FromHandle(static_cast<HPEN>(::GetStockObject(BLACK_PEN))));
    ASSERT_NE(original, nullptr);
    {
        // The destructor deletes the handle at the end of this block while the DC still has it
        // selected.
        CPen gone(PS_SOLID, 1, RGB(1, 2, 3));
        dc.SelectObject(&gone);
    }
    CPen next(PS_SOLID, 1, RGB(4, 5, 6));
    CPen* old = dc.SelectObject(&next);
    EXPECT_EQ(old, nullptr) << "the deleted pen came back as " << (old ? old->GetRuntimeClass()->m_lpszClassName : "");
    EXPECT_EQ(::GetCurrentObject(dc.m_hDC, OBJ_PEN), next.m_hObject);
    // The variable next is declared after dc and so destroyed first. Without this line the DC
    // would again be left with a deleted pen.
    dc.SelectObject(original);
}

TEST(Objects, AnObjectDeletesItsHandleWhenItGoes)
{
    HGDIOBJ handle = nullptr;
    {
        CBrush brush(RGB(1, 1, 1));
        handle = brush.m_hObject;
        EXPECT_EQ(::GetObjectType(handle), OBJ_BRUSH);
    }
    EXPECT_EQ(::GetObjectType(handle), 0u);
    CBrush kept(RGB(2, 2, 2));
    // Detach hands the handle over to the caller: the destructor of kept has nothing left to
    // delete, and the test must do it.
    HGDIOBJ detached = kept.Detach();
    EXPECT_EQ(kept.m_hObject, nullptr);
    EXPECT_EQ(::GetObjectType(detached), OBJ_BRUSH);
    ::DeleteObject(detached);
}

TEST(Objects, CdcDeletesTheDcItCreatedAndWindowDcsGiveTheirsBack)
{
    HDC handle = nullptr;
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        handle = dc.m_hDC;
        EXPECT_EQ(::GetObjectType(handle), OBJ_MEMDC);
    }
    EXPECT_EQ(::GetObjectType(handle), 0u);
    {
        // A null window stands for the whole screen. This DC is released rather than deleted, but
        // its handle is just as dead after the block.
        CClientDC screen(nullptr);
        handle = screen.m_hDC;
        EXPECT_EQ(::GetObjectType(handle), OBJ_DC);
        EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSY), 96);
    }
    EXPECT_EQ(::GetObjectType(handle), 0u);
}

TEST(Objects, PaletteKeepsItsEntries)
{
    // LOGPALETTE declares room for one entry only, so this struct repeats its layout with three
    // and is cast below.
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[3];
    } lp{0x300, 3, {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}}};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp)));
    EXPECT_EQ(palette.GetEntryCount(), 3);
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(10, 240, 5)), 1u);
    PALETTEENTRY e[3]{};
    // Five entries are asked for from index 1, but only 3 - 1 = 2 exist. That is also why the
    // three-element array is large enough. The second one read is entry 2, the blue.
    EXPECT_EQ(palette.GetPaletteEntries(1, 5, e), 2u);
    EXPECT_EQ(e[1].peBlue, 255);
}

TEST(Objects, SystemColoursAndMetricsAreFixed)
{
    EXPECT_EQ(::GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(::GetSysColor(COLOR_BTNTEXT), RGB(0, 0, 0));
    HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
    LOGBRUSH lb{};
    ::GetObjectA(face, sizeof(lb), &lb);
    EXPECT_EQ(lb.lbColor, ::GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(::DeleteObject(face));
    EXPECT_EQ(::GetObjectType(face), OBJ_BRUSH) << "system brushes stay";
    // A brush given as COLOR_xxx + 1 paints the system colour.
    ScratchDC s(4, 4);
    // The 1 is added because the first system colour has index 0, which as a brush handle would be
    // null.
    const RECT r{0, 0, 4, 4};
    ::FillRect(s.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_HIGHLIGHT + 1)));
    EXPECT_EQ(s.Pixel(2, 2), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(::GetSystemMetrics(SM_CXVSCROLL), 16);
    EXPECT_EQ(::GetSystemMetrics(SM_CXEDGE), 2);
    EXPECT_GT(::GetSystemMetrics(SM_CXSCREEN), 0);
}

}  // namespace
