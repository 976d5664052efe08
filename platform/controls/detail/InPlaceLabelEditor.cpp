/*
 * Edits a label in place by subclassing a child edit control. A per-thread map leads from the
 * window back to its object, so the static hook can find its state. Enter and Escape call the
 * owner's callback straight from the hook. Focus loss goes the long way: the hook posts the
 * registered message, the owner passes it to HandleEndMessage, and that calls the same callback.
 * Close reads the text and takes the box down, after which a late message finds nothing to end.
 */
#include "platform/controls/detail/InPlaceLabelEditor.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "platform/controls/CommCtrl.h"
#include "platform/controls/detail/ControlWindow.h"

namespace tidemark::controls::detail {

namespace {

constexpr int kEditId = 1;

// The open boxes of this thread (windows belong to the thread that made them).
std::unordered_map<HWND, InPlaceLabelEditor*>& OpenBoxes()
{
    thread_local std::unordered_map<HWND, InPlaceLabelEditor*> boxes;
    return boxes;
}

}  // namespace

InPlaceLabelEditor::InPlaceLabelEditor(HWND owner, const char* endMessageName, std::function<void(bool accept)> end)
    : m_owner(owner), m_endMessage(::RegisterWindowMessageA(endMessageName)), m_end(std::move(end))
{
}

// Leaves the window alive but gives it back its own procedure, so it no longer reaches this
// object. IsWindow covers a box that was already destroyed, for example along with its parent.
InPlaceLabelEditor::~InPlaceLabelEditor()
{
    if (!m_edit)
        return;
    OpenBoxes().erase(m_edit);
    if (::IsWindow(m_edit))
        ::SetWindowLongPtrA(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_editProc));
}

LRESULT InPlaceLabelEditor::Hook(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = OpenBoxes().find(edit);
    InPlaceLabelEditor* self = found == OpenBoxes().end() ? nullptr : found->second;
    WNDPROC proc = self ? self->m_editProc : nullptr;
    if (self) {
        if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            // The callback may close and destroy this very window, so nothing of the box or the
            // object is touched after it.
            self->m_end(wParam == VK_RETURN);
            return 0;
        }
        // The same key presses also arrive as characters, on which a single-line edit would beep.
        if (message == WM_CHAR && (wParam == '\r' || wParam == 0x1B))
            return 0;
        // Without this a dialog would take Enter and Escape for its default and cancel buttons.
        if (message == WM_GETDLGCODE)
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        if (message == WM_KILLFOCUS) {
            // The box may be gone once its own handling returns: keep nothing of it.
            const UINT endMessage = self->m_endMessage;
            const LRESULT result = proc ? ::CallWindowProcA(proc, edit, message, wParam, lParam) : 0;
            ::PostMessageA(::GetParent(edit), endMessage, TRUE, reinterpret_cast<LPARAM>(edit));
            return result;
        }
    }
    return proc ? ::CallWindowProcA(proc, edit, message, wParam, lParam) : ::DefWindowProcA(edit, message, wParam, lParam);
}

HWND InPlaceLabelEditor::Open(const std::string& text, const RECT& rect, HFONT font)
{
    m_edit = ::CreateWindowExA(0, WC_EDIT, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect.left,
                               rect.top, rect.right - rect.left, rect.bottom - rect.top, m_owner,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
    if (!m_edit)
        return nullptr;
    ::SendMessageA(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Entered before the hook goes in, so the hook finds its object from the first message on.
    OpenBoxes()[m_edit] = this;
    m_editProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Hook)));
    ::SendMessageA(m_edit, EM_SETSEL, 0, -1);
    ::SetFocus(m_edit);
    return m_edit;
}

std::optional<std::string> InPlaceLabelEditor::Close()
{
    if (!m_edit)
        return std::nullopt;
    // Cleared first, so an end message still in the queue for this box no longer matches in
    // HandleEndMessage.
    HWND edit = std::exchange(m_edit, nullptr);
    const int length = ::GetWindowTextLengthA(edit);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    // One byte more than the length leaves room for the terminator; the resize then cuts to what
    // was really copied.
    text.resize(static_cast<size_t>(::GetWindowTextA(edit, text.data(), length + 1)));
    ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_editProc));
    // Unhooked before the focus moves and the window goes, or the focus loss would post another
    // end message.
    OpenBoxes().erase(edit);
    if (::GetFocus() == edit)
        ::SetFocus(m_owner);
    ::DestroyWindow(edit);
    return text;
}

bool InPlaceLabelEditor::HandleEndMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != m_endMessage)
        return false;
    // A message from a box already closed is swallowed: it returns true but ends nothing.
    if (m_edit && reinterpret_cast<HWND>(lParam) == m_edit)
        m_end(wParam != 0);
    return true;
}

}  // namespace tidemark::controls::detail
