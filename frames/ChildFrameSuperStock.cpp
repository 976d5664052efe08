#include "frames/ChildFrameSuperStock.h"

#include "core/FolderTable.h"
#include "draw/base/DrawHelpers.h"
#include "frames/QKChildFrame.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinUser.h"

namespace {

bool Held(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

IMPLEMENT_DYNCREATE(CChildFrameSuperStock, CChildFrameSplit)

BEGIN_MESSAGE_MAP(CChildFrameSuperStock, CChildFrameSplit)
    ON_WM_ERASEBKGND()
    ON_WM_CHAR()
    ON_WM_RBUTTONDOWN()
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

int& CChildFrameSuperStock::SwallowNextChar()
{
    static int pending = 0;
    return pending;
}

void CChildFrameSuperStock::LayoutCells()
{
    CRect client;
    GetClientRect(&client);
    if (!m_rectLastLayout.IsRectEmpty() || client.IsRectEmpty())
        return;
    m_rectLastLayout = client;
    InvalidateRect(nullptr, TRUE);
}

CString CChildFrameSuperStock::BackgroundPictureName() const
{
    // A bare page name is looked for in the program folder, where the
    // program was started from, whatever the working folder is now.
    const CString name = m_pageInfo.m_strName + ".bmp";
    if (!name.IsEmpty() && (name[0] == '/' || name[0] == '\\' || (name.GetLength() > 1 && name[1] == ':')))
        return name;
    return GetProgramFolder() + name;
}

BOOL CChildFrameSuperStock::OnEraseBkgnd(CDC* pDC)
{
    BOOL erased = static_cast<BOOL>(Default());
    if (!pDC)
        return erased;
    // A frame class without a background brush erases nothing; the page
    // then stands on the window colour, not on what was shown before.
    if (!erased) {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(&client, ::GetSysColor(COLOR_WINDOW));
        erased = TRUE;
    }
    CBitmap picture;
    if (!LoadBitmapFromFile(&picture, BackgroundPictureName(), nullptr))
        return erased;
    BITMAP info{};
    picture.GetBitmap(&info);
    CDC memory;
    if (!memory.CreateCompatibleDC(pDC))
        return erased;
    CBitmap* old = memory.SelectObject(&picture);
    pDC->BitBlt(0, 0, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    return erased;
}

bool CChildFrameSuperStock::IsWizardCharacter(UINT ch)
{
    switch (ch) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case 16:
    case VK_ESCAPE:
    case '*':
    case '+':
    case '-':
    case '.':
    case '/':
        return false;
    default:
        return true;
    }
}

void CChildFrameSuperStock::OnChar(UINT nChar, UINT, UINT)
{
    if (SwallowNextChar()) {
        SwallowNextChar() = 0;
        return;
    }
    if (Held(VK_MENU)) {
        // Alt with a character picks the main menu's entry of that letter.
        CWnd* main = AfxGetMainWnd();
        CMenu* menu = main ? main->GetMenu() : nullptr;
        if (menu)
            main->SendMessage(WM_MENUCHAR, nChar, reinterpret_cast<LPARAM>(menu->m_hMenu));
        return;
    }
    if (Held(VK_SHIFT) || Held(VK_CONTROL) || !IsWizardCharacter(nChar))
        return;
    MSG message{};
    message.hwnd = m_hWnd;
    message.message = WM_CHAR;
    message.wParam = nChar;
    CQKChildFrame::OnKeyToWizard(this, &message);
}

// The page has no context menu of its own.
void CChildFrameSuperStock::OnRButtonDown(UINT, CPoint) {}
void CChildFrameSuperStock::OnContextMenu(CWnd*, CPoint) {}
