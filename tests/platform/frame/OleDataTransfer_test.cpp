/*
 * Checks data transfer in two ways: a source's data read back directly and from the clipboard, and
 * Qt drag events turned into calls on a registered drop target. Block and Take carry bytes into
 * and out of global memory handles. The drop tests send their events to the Qt widget of the
 * top-level window, and only the position says which window is meant; the recording target sits on
 * the child and logs the calls it gets.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame/OleDataTransfer.h"
#include "platform/window/Display.h"
#include "tests/platform/frame/FrameTestSupport.h"

using namespace frame_test;

namespace {

// A stock code record as the report grid copies it: 16-bit market type, then six characters.
const std::string kStockCode("\x01\x00" "600000", 8);

// No zero is added after the bytes, so callers that want terminated text count the zero in the
// string's length. The handle is not freed here; the tests pass it on to a source.
HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes.size());
    std::memcpy(GlobalLock(handle), bytes.data(), bytes.size());
    GlobalUnlock(handle);
    return handle;
}

// The bytes of a handle the caller owns, which is freed.
std::string Take(HGLOBAL handle)
{
    if (!handle)
        return "<null>";
    const auto* p = static_cast<const char*>(GlobalLock(handle));
    // The length comes from the block and not from a zero byte, since kStockCode has a zero as its
    // second byte.
    std::string bytes(p, GlobalSize(handle));
    GlobalUnlock(handle);
    GlobalFree(handle);
    return bytes;
}

TEST(OleDataTransfer, ASourcesDataReadsBackThroughADataObjectDirectlyAndViaTheClipboard)
{
    EnsureGui();
    auto* source = new COleDataSource;  // the clipboard takes it over below
    source->CacheGlobalData(CF_TEXT, Block(kStockCode));

    COleDataObject data;
    EXPECT_FALSE(data.IsDataAvailable(CF_TEXT));  // attached to nothing yet
    EXPECT_EQ(data.GetGlobalData(CF_TEXT), nullptr);
    data.Attach(source);
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    EXPECT_FALSE(data.IsDataAvailable(CF_BITMAP));
    // Take frees the handle it is given, yet the source still has its data for the clipboard read
    // below.
    EXPECT_EQ(Take(data.GetGlobalData(CF_TEXT)), kStockCode);
    EXPECT_EQ(data.GetGlobalData(CF_DIB), nullptr);
    data.Release();

    source->SetClipboard();
    COleDataObject pasted;
    ASSERT_TRUE(pasted.AttachClipboard());
    EXPECT_TRUE(pasted.IsDataAvailable(CF_TEXT));
    EXPECT_FALSE(pasted.IsDataAvailable(CF_BITMAP));
    EXPECT_EQ(Take(pasted.GetGlobalData(CF_TEXT)), kStockCode);
    EXPECT_EQ(pasted.GetGlobalData(RegisterClipboardFormat("Tidemark Absent")), nullptr);
    {
        std::unique_ptr<CFile> file(pasted.GetFileData(CF_TEXT));
        ASSERT_NE(file, nullptr);
        std::string read(16, '?');
        read.resize(file->Read(read.data(), 16));
        EXPECT_EQ(read, kStockCode);
        EXPECT_EQ(pasted.GetFileData(CF_DIB), nullptr);
    }

    // The next source replaces the first on the clipboard (and ends it).
    auto* next = new COleDataSource;
    next->CacheGlobalData(CF_TEXT, Block(std::string("\xC6\xD6\xB7\xA2", 5)));
    next->SetClipboard();
    // pasted was attached while the first source was on the clipboard, yet it now gives the new
    // data: it follows the clipboard, not the source.
    EXPECT_EQ(Take(pasted.GetGlobalData(CF_TEXT)), std::string("\xC6\xD6\xB7\xA2", 5));
    // Neither source stored this format; it is made from the text. Two 16-bit characters and a
    // 16-bit zero take 6 bytes.
    EXPECT_EQ(Take(pasted.GetGlobalData(CF_UNICODETEXT)), std::string(reinterpret_cast<const char*>(u"浦发"), 6));
}

class CRecordingTarget : public COleDropTarget {
public:
    std::vector<std::string> calls;
    std::string dropped;
    CPoint droppedAt;

    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint) override
    {
        calls.push_back("enter");
        return data->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint) override
    {
        calls.push_back("over");
        return data->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    void OnDragLeave(CWnd*) override { calls.push_back("leave"); }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override
    {
        calls.push_back(effect == DROPEFFECT_COPY ? "drop-copy" : "drop-other");
        dropped = Take(data->GetGlobalData(CF_TEXT));
        droppedAt = point;
        return TRUE;
    }
};

class DropTargetTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureGui();
        // The child made next covers x 150 to 249 and y 20 to 99 of this window, which leaves bare
        // window to its left for the tests to drag over.
        ASSERT_TRUE(top.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr));
        ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 150, 20, 100, 80, top.m_hWnd, nullptr));
        PumpPending();
        widget = tidemark::window::TopLevelWidget(top.m_hWnd);
        ASSERT_NE(widget, nullptr);
        mime.setText(QString::fromUtf8("浦发银行"));
    }
    void TearDown() override
    {
        target.Revoke();
        child.DestroyWindow();
        top.DestroyWindow();
    }

    // The top-level widget's position of a point in the child's client area.
    QPoint InChild(int x, int y)
    {
        // Goes by way of the screen: with the child at (150, 20), its point (10, 10) becomes (160,
        // 30) on the widget.
        POINT p{x, y};
        ::ClientToScreen(child.m_hWnd, &p);
        return widget->mapFromGlobal(QPoint(p.x, p.y));
    }
    bool Send(QEvent::Type type, QPoint at)
    {
        if (type == QEvent::DragEnter) {
            // Copy and move are both on offer, so true means that the target's own choice of copy
            // came back.
            QDragEnterEvent event(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &event);
            return event.isAccepted() && event.dropAction() == Qt::CopyAction;
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &event);
            return event.isAccepted() && event.dropAction() == Qt::CopyAction;
        }
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
        return event.isAccepted();
    }

    CWnd top;
    CWnd child;
    CRecordingTarget target;
    QWidget* widget = nullptr;
    QMimeData mime;
};

TEST_F(DropTargetTest, ADragOverTheTargetWindowReachesItsHandlersWithTheDragsDataInGbk)
{
    ASSERT_TRUE(target.Register(&child));
    EXPECT_FALSE(CRecordingTarget().Register(&child));  // one target a window

    EXPECT_TRUE(Send(QEvent::DragEnter, InChild(10, 10)));
    EXPECT_TRUE(Send(QEvent::DragMove, InChild(20, 15)));
    EXPECT_TRUE(Send(QEvent::Drop, InChild(30, 40)));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "over", "drop-copy"}));
    EXPECT_EQ(target.dropped, std::string("\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 9));
    // The handler gets the point in the child's client area, though the event carried (180, 60) of
    // the top-level widget.
    EXPECT_EQ(target.droppedAt, CPoint(30, 40));
}

TEST_F(DropTargetTest, LeavingTheTargetForAWindowWithoutOneEndsTheDragThereAndTheDropIsRefused)
{
    ASSERT_TRUE(target.Register(&child));
    EXPECT_TRUE(Send(QEvent::DragEnter, InChild(10, 10)));
    // An x of -100 in the child is 50 in the top window: inside that window, but left of the
    // child.
    EXPECT_FALSE(Send(QEvent::DragMove, InChild(-100, 10)));  // over the top window, no target
    EXPECT_FALSE(Send(QEvent::Drop, InChild(-100, 10)));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "leave"}));

    // Data without text: the target refuses, and the drop goes nowhere.
    target.calls.clear();
    mime.clear();
    mime.setData("application/x-foreign-thing", QByteArray("\x01", 1));
    EXPECT_FALSE(Send(QEvent::DragEnter, InChild(10, 10)));
    EXPECT_FALSE(Send(QEvent::Drop, InChild(10, 10)));
    // The target answers the enter with no effect, so the drop reaches it as a leave and OnDrop is
    // not called.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter", "leave"}));
    EXPECT_TRUE(target.dropped.empty());

    // A revoked target hears nothing.
    target.calls.clear();
    target.Revoke();
    // Text is on offer again, so only the missing target can be the reason for the refusal.
    mime.setText("x");
    EXPECT_FALSE(Send(QEvent::DragEnter, InChild(10, 10)));
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(DropTargetTest, AWindowDestroyedDuringTheDragIsNoLongerATarget)
{
    ASSERT_TRUE(target.Register(&child));
    EXPECT_TRUE(Send(QEvent::DragEnter, InChild(10, 10)));
    // Worked out before the child is destroyed, because InChild needs its window.
    const QPoint inChild = InChild(20, 20);
    child.DestroyWindow();
    EXPECT_FALSE(Send(QEvent::DragMove, inChild));
    EXPECT_FALSE(Send(QEvent::Drop, inChild));
    // No leave is logged: the target hears nothing more once its window is gone.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"enter"}));
}

}  // namespace
