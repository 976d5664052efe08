/*
 * Sets up a live editor in a frame window and gives the tests ways to load HTML, wait for the
 * result and select in it. The constructor makes the frame, the placeholder and the editor in this
 * order and sets created once code 5004 has come, so a test must check created before it calls the
 * helpers. The editor's notifications end up in the frame's codes, which Count searches; the waits
 * pump messages until a count or a state has changed.
 */
#include "tests/web/editor/EditorHost.h"

#include "platform/base/BStr.h"
#include "tests/platform/web/WebTestSupport.h"
#include "tests/support/MessageLoop.h"

namespace editor_test {

LRESULT CNotifyFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The codes are kept in order of arrival, repeats included, and the message still goes on to
    // the frame.
    if (message == WM_IDLEUPDATECMDUI && wParam >= 5000 && wParam <= 5004)
        codes.push_back(wParam);
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

EditorHost::EditorHost(BOOL bodyOnly)
{
    web_test::EnsureGui();
    frame = new CNotifyFrame;
    if (!frame->Create(nullptr, "资讯录入", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 700, 500), nullptr, nullptr)) {
        frame = nullptr;
        return;
    }
    if (!placeholder.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 650, 420), frame, 10415))
        return;
    editor = new CHtmlEditor;
    if (!editor->CreateEditor(&placeholder, frame, frame, bodyOnly, TRUE, TRUE))
        return;
    created = WaitFor([this] { return Count(5004) >= 1; });
}

EditorHost::~EditorHost()
{
    // The editor's window goes before the frame that holds it, and the queue is drained last so
    // that no leftover message reaches the next test.
    if (editor && editor->GetSafeHwnd())
        editor->DestroyWindow();
    delete editor;
    if (frame && ::IsWindow(frame->m_hWnd))
        frame->DestroyWindow();
    testing_support::DrainQueue();
}

bool EditorHost::WaitFor(const std::function<bool()>& done) { return web_test::BrowserFrame::WaitForCondition(done); }

size_t EditorHost::Count(WPARAM code) const
{
    size_t n = 0;
    for (WPARAM c : frame->codes)
        n += c == code ? 1 : 0;
    return n;
}

bool EditorHost::Load(const std::string& html)
{
    Doc().LoadHtml(html.c_str());
    // A poll cycle of an earlier load may end inside the loading itself; the
    // first clean-up reported after the load has returned is this one's.
    const size_t cleaned = Count(5003);
    return WaitFor([&] { return Count(5003) > cleaned; });
}

// Character references are decoded, so tests can compare with the characters themselves.
std::string EditorHost::Body() { return FromCharRefText(Doc().GetBody(FALSE).GetInnerHtml()).str(); }

CHtmlElement EditorHost::ById(const char* id)
{
    IHTMLDocument2* document = Doc().Interface();
    ComRef<IHTMLDocument3> doc3 = ComRef<IHTMLDocument3>::Query(document, IID_IHTMLDocument3);
    ComRef<IHTMLElement> element;
    if (doc3)
        doc3->getElementById(_bstr_t(id).GetBSTR(), element.out());
    return CHtmlElement(element.get());
}

bool EditorHost::Select(const char* id, bool caret)
{
    ComRef<IHTMLTxtRange> range;
    if (FAILED(tidemark::web::CreateBodyRange(Doc().Interface(), range.out())) || !range)
        return false;
    CHtmlElement element = ById(id);
    ComRef<IHTMLElement> raw = ComRef<IHTMLElement>::Adopt(element.GetElement());
    if (!raw || FAILED(range->moveToElementText(raw.get())))
        return false;
    // Collapsing to the start turns the selected content into a caret before it.
    if (caret)
        range->collapse(VARIANT_TRUE);
    return SUCCEEDED(range->select());
}

}  // namespace editor_test
