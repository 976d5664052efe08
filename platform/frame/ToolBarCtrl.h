/*
 * Gives the numbers, structures and class through which a program talks to the tool bar control.
 * Methods of CToolBarCtrl stand beside the TB_ messages: TBBUTTON describes a button when it is
 * added, TBBUTTONINFOA reads or changes parts of it later, and the control reports back with
 * structures that begin with an NMHDR. A button is named either by its command id or by its
 * position, so check which of the two a call takes. The control's own definitions sit under
 * TM_HAVE_TOOLBAR_CONTROL and drop out when that is already defined; the class and
 * RegisterToolBarClass stand outside that guard.
 */
#pragma once
// The tool bar control (window class "ToolbarWindow32"): a row of buttons
// with images from a bitmap strip or image lists, text labels, check and
// group buttons, drop-down buttons (TBN_DROPDOWN), wrapping, hot tracking,
// customisation (TB_CUSTOMIZE with the TBN_* notifications) and saving its
// buttons to the registry (TB_SAVERESTORE). A pressed button sends
// WM_COMMAND with its id to the parent (TB_SETPARENT changes it).
// CToolBarCtrl is the class library's object over it.

#include "platform/base/CString.h"
#include "platform/controls/WinControls.h"
#include "platform/window/Wnd.h"

#ifndef TM_HAVE_TOOLBAR_CONTROL
#define TM_HAVE_TOOLBAR_CONTROL

#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA

// Button states.
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20
#define TBSTATE_ELLIPSES 0x40
// The last bit that fits fsState, which is a BYTE; a further state would need a wider field.
#define TBSTATE_MARKED 0x80

// Button styles.
#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
// Two bits, 0x0004 | 0x0002 = 0x0006, so a test for TBSTYLE_CHECK alone is also true for a button
// of this style.
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010
#define TBSTYLE_NOPREFIX 0x0020
// The BTNS_ names are the same bits as the TBSTYLE_ button styles, so both sets may be mixed in
// one fsStyle.
#define BTNS_BUTTON TBSTYLE_BUTTON
#define BTNS_SEP TBSTYLE_SEP
#define BTNS_CHECK TBSTYLE_CHECK
#define BTNS_GROUP TBSTYLE_GROUP
#define BTNS_CHECKGROUP TBSTYLE_CHECKGROUP
#define BTNS_DROPDOWN TBSTYLE_DROPDOWN
#define BTNS_AUTOSIZE TBSTYLE_AUTOSIZE
#define BTNS_NOPREFIX TBSTYLE_NOPREFIX
#define BTNS_SHOWTEXT 0x0040
// Button styles end here because fsStyle is a BYTE. The control styles below start at 0x0100 and
// belong to the window, not to a button.
#define BTNS_WHOLEDROPDOWN 0x0080

// Control styles.
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_ALTDRAG 0x0400
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000
#define TBSTYLE_CUSTOMERASE 0x2000
#define TBSTYLE_REGISTERDROP 0x4000
#define TBSTYLE_TRANSPARENT 0x8000
// Extended styles are a number space of their own, passed through SetExtendedStyle. 0x00000008 is
// also TBSTYLE_DROPDOWN and 0x00000010 also TBSTYLE_AUTOSIZE, so these bits must not be put into
// the window style or into fsStyle.
#define TBSTYLE_EX_DRAWDDARROWS 0x00000001
#define TBSTYLE_EX_MIXEDBUTTONS 0x00000008
#define TBSTYLE_EX_HIDECLIPPEDBUTTONS 0x00000010
#define TBSTYLE_EX_DOUBLEBUFFER 0x00000080

// Common control styles.
#define CCS_TOP 0x00000001
#define CCS_NOMOVEY 0x00000002
// Equals CCS_TOP | CCS_NOMOVEY, so test it as (style & 3) == CCS_BOTTOM. A plain style &
// CCS_BOTTOM is already non-zero when only CCS_TOP is set.
#define CCS_BOTTOM 0x00000003
#define CCS_NORESIZE 0x00000004
#define CCS_NOPARENTALIGN 0x00000008
#define CCS_ADJUSTABLE 0x00000020
#define CCS_NODIVIDER 0x00000040
#define CCS_VERT 0x00000080

// Messages.
#define TB_ENABLEBUTTON (WM_USER + 1)
// Numbers counted from WM_USER have a meaning only for this window class: this one is 0x0402,
// which a window of another class may take as something quite different.
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_MARKBUTTON (WM_USER + 6)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_ISBUTTONINDETERMINATE (WM_USER + 13)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_INSERTBUTTONA (WM_USER + 21)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_SAVERESTOREA (WM_USER + 26)
#define TB_CUSTOMIZE (WM_USER + 27)
#define TB_ADDSTRINGA (WM_USER + 28)
#define TB_GETITEMRECT (WM_USER + 29)
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_SETPARENT (WM_USER + 37)
#define TB_SETROWS (WM_USER + 39)
#define TB_GETROWS (WM_USER + 40)
#define TB_SETCMDID (WM_USER + 42)
#define TB_CHANGEBITMAP (WM_USER + 43)
#define TB_GETBITMAP (WM_USER + 44)
#define TB_GETBUTTONTEXTA (WM_USER + 45)
#define TB_REPLACEBITMAP (WM_USER + 46)
#define TB_SETINDENT (WM_USER + 47)
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_LOADIMAGES (WM_USER + 50)
#define TB_GETRECT (WM_USER + 51)
#define TB_SETHOTIMAGELIST (WM_USER + 52)
#define TB_GETHOTIMAGELIST (WM_USER + 53)
#define TB_SETDISABLEDIMAGELIST (WM_USER + 54)
#define TB_GETDISABLEDIMAGELIST (WM_USER + 55)
#define TB_SETSTYLE (WM_USER + 56)
#define TB_GETSTYLE (WM_USER + 57)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_SETBUTTONWIDTH (WM_USER + 59)
#define TB_SETMAXTEXTROWS (WM_USER + 60)
#define TB_GETTEXTROWS (WM_USER + 61)
#define TB_GETBUTTONINFOA (WM_USER + 65)
#define TB_SETBUTTONINFOA (WM_USER + 66)
#define TB_HITTEST (WM_USER + 69)
#define TB_SETDRAWTEXTFLAGS (WM_USER + 70)
#define TB_GETHOTITEM (WM_USER + 71)
#define TB_SETHOTITEM (WM_USER + 72)
#define TB_GETMAXSIZE (WM_USER + 83)
#define TB_SETEXTENDEDSTYLE (WM_USER + 84)
#define TB_GETEXTENDEDSTYLE (WM_USER + 85)
#define TB_GETPADDING (WM_USER + 86)
#define TB_SETPADDING (WM_USER + 87)
// The plain names stand for the A forms, so the texts that go with these messages are char
// strings.
#define TB_ADDBUTTONS TB_ADDBUTTONSA
#define TB_INSERTBUTTON TB_INSERTBUTTONA
#define TB_SAVERESTORE TB_SAVERESTOREA
#define TB_ADDSTRING TB_ADDSTRINGA
#define TB_GETBUTTONTEXT TB_GETBUTTONTEXTA
#define TB_GETBUTTONINFO TB_GETBUTTONINFOA
#define TB_SETBUTTONINFO TB_SETBUTTONINFOA

// Notifications (WM_NOTIFY codes).
#define TBN_FIRST (0U - 700U)
// The codes count downwards from an unsigned base that wraps round: 0U - 700U is 4294966596, and
// TBN_DROPDOWN is ten lower, 4294966586. Compare them as unsigned values.
#define TBN_GETBUTTONINFOA (TBN_FIRST - 0)
#define TBN_BEGINDRAG (TBN_FIRST - 1)
#define TBN_ENDDRAG (TBN_FIRST - 2)
#define TBN_BEGINADJUST (TBN_FIRST - 3)
#define TBN_ENDADJUST (TBN_FIRST - 4)
#define TBN_RESET (TBN_FIRST - 5)
#define TBN_QUERYINSERT (TBN_FIRST - 6)
#define TBN_QUERYDELETE (TBN_FIRST - 7)
#define TBN_TOOLBARCHANGE (TBN_FIRST - 8)
#define TBN_CUSTHELP (TBN_FIRST - 9)
#define TBN_DROPDOWN (TBN_FIRST - 10)
#define TBN_HOTITEMCHANGE (TBN_FIRST - 13)
#define TBN_INITCUSTOMIZE (TBN_FIRST - 23)
#define TBN_SAVE (TBN_FIRST - 22)
#define TBN_RESTORE (TBN_FIRST - 21)
#define TBN_GETBUTTONINFO TBN_GETBUTTONINFOA
#define TBNRF_HIDEHELP 0x00000001
// Answers to TBN_DROPDOWN. As this one is zero, a parent that returns 0 for a notification without
// looking at it gives this answer.
#define TBDDRET_DEFAULT 0
#define TBDDRET_NODEFAULT 1
#define TBDDRET_TREATPRESSED 2
// A marker for TBADDBITMAP::hInst, not a loaded module: nID then picks one of the control's
// built-in bitmaps. The cast by way of intptr_t widens -1 to pointer size first.
#define HINST_COMMCTRL (reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(-1)))
// Goes where an image index is expected. Being negative, it cannot be mistaken for a real index,
// while 0 would mean the first image.
#define I_IMAGENONE (-2)

// TB_GETBUTTONINFO / TB_SETBUTTONINFO.
#define TBIF_IMAGE 0x00000001
#define TBIF_TEXT 0x00000002
#define TBIF_STATE 0x00000004
#define TBIF_STYLE 0x00000008
#define TBIF_LPARAM 0x00000010
#define TBIF_COMMAND 0x00000020
#define TBIF_SIZE 0x00000040
// Not a field like the other bits: it makes the number passed with the message a position instead
// of a command id.
#define TBIF_BYINDEX 0x80000000

// One button as AddButtons and InsertButton take it and GetButton returns it. AddButtons takes a
// pointer to the first of nNumButtons such records lying one after the other.
struct TBBUTTON {
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    // Fills the gap after the two BYTE fields: 4 + 4 + 1 + 1 + 6 = 16 bytes, so the pointer-sized
    // dwData starts on an 8-byte boundary.
    BYTE bReserved[6];
    DWORD_PTR dwData;
    // Holds either the index of a string added to the control or a pointer to a text, which is why
    // it is as wide as a pointer.
    INT_PTR iString;
};
using LPTBBUTTON = TBBUTTON*;
using LPCTBBUTTON = const TBBUTTON*;

// A partial view of a button. The caller sets cbSize and names the wanted fields in dwMask with
// TBIF_ bits; fields without their bit take no part. To change the state and the text, for
// example, pass TBIF_STATE | TBIF_TEXT, which is 0x06.
struct TBBUTTONINFOA {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    // For reading, this is the caller's own buffer and cchText its size in characters; both must
    // be set before the call.
    LPSTR pszText;
    int cchText;
};
using TBBUTTONINFO = TBBUTTONINFOA;
using LPTBBUTTONINFOA = TBBUTTONINFOA*;
using LPTBBUTTONINFO = TBBUTTONINFOA*;

// Names a source of images in one of two ways: a resource id within the module hInst, or, with a
// null hInst, a bitmap handle stored in nID. The handle is the reason for the pointer-sized type.
struct TBADDBITMAP {
    HINSTANCE hInst;
    UINT_PTR nID;
};
using LPTBADDBITMAP = TBADDBITMAP*;

// Says where in the registry the buttons are kept. Saving and restoring must name the same key,
// subkey and value, or the restore will not find what was saved.
struct TBSAVEPARAMSA {
    HKEY hkr;
    LPCSTR pszSubKey;
    LPCSTR pszValueName;
};
using TBSAVEPARAMS = TBSAVEPARAMSA;

struct NMTOOLBARA {
    // Must stay first: WM_NOTIFY delivers an NMHDR pointer, which the handler casts to the full
    // structure once it has checked the code.
    NMHDR hdr;
    int iItem;
    TBBUTTON tbButton;
    int cchText;
    LPSTR pszText;
    RECT rcButton;
};
using NMTOOLBAR = NMTOOLBARA;
using LPNMTOOLBARA = NMTOOLBARA*;
using LPNMTOOLBAR = NMTOOLBARA*;
using TBNOTIFY = NMTOOLBARA;
using LPTBNOTIFY = NMTOOLBARA*;

// TBN_SAVE: the data being saved; a handler may grow it (pData is then its own buffer).
struct NMTBSAVE {
    NMHDR hdr;
    DWORD* pData;
    // A DWORD pointer, while cbData counts bytes: 12 bytes of data are three steps of this
    // pointer.
    DWORD* pCurrent;
    UINT cbData;
    int iItem;
    int cButtons;
    TBBUTTON tbButton;
};
// TBN_RESTORE: the data read back, one record per button after the handler's own bytes.
struct NMTBRESTORE {
    NMHDR hdr;
    DWORD* pData;
    DWORD* pCurrent;
    UINT cbData;
    int iItem;
    int cButtons;
    // NMTBSAVE has no such field, so tbButton lies at a different offset there and the two
    // structures cannot stand in for each other.
    int cbBytesPerRecord;
    TBBUTTON tbButton;
};

struct NMTBHOTITEM {
    NMHDR hdr;
    int idOld;
    int idNew;
    DWORD dwFlags;
};

#endif  // TM_HAVE_TOOLBAR_CONTROL

// Only pointers to these classes are used below, so the declarations are enough and their headers
// stay out.
class CBitmap;
class CImageList;

// Adds no data members to CWnd, so what is known about the buttons has to be asked of the window.
// Most questions and changes therefore need a created window first.
class CToolBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolBarCtrl)
public:
    CToolBarCtrl() = default;
    ~CToolBarCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual BOOL CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL EnableButton(int nID, BOOL bEnable = TRUE);
    BOOL CheckButton(int nID, BOOL bCheck = TRUE);
    BOOL PressButton(int nID, BOOL bPress = TRUE);
    BOOL HideButton(int nID, BOOL bHide = TRUE);
    BOOL Indeterminate(int nID, BOOL bIndeterminate = TRUE);
    BOOL IsButtonEnabled(int nID) const;
    BOOL IsButtonChecked(int nID) const;
    BOOL IsButtonPressed(int nID) const;
    BOOL IsButtonHidden(int nID) const;
    BOOL IsButtonIndeterminate(int nID) const;
    // nState is the whole set of TBSTATE_ bits. To add one, start from GetState: enabled 0x04 with
    // checked 0x01 gives 0x05, while 0x01 alone would leave out the enabled bit.
    BOOL SetState(int nID, UINT nState);
    int GetState(int nID) const;
    BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const;
    int GetButtonCount() const;
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    // Takes a command id, whereas GetItemRect takes a position. Both are plain ints, so the
    // compiler will not notice a mix-up.
    BOOL GetRect(int nID, LPRECT lpRect) const;
    // Expects sizeof(TBBUTTON), and belongs before the first button is added, since the size tells
    // the control which layout the records have.
    void SetButtonStructSize(int nSize);
    BOOL SetButtonSize(CSize size);
    BOOL SetBitmapSize(CSize size);
    CSize GetButtonSize() const;
    void AutoSize();
    int AddBitmap(int nNumButtons, UINT nBitmapID);
    int AddBitmap(int nNumButtons, CBitmap* pBitmap);
    BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons);
    BOOL InsertButton(int nIndex, LPTBBUTTON lpButton);
    BOOL DeleteButton(int nIndex);
    // The bridge from ids to the calls that take a position, such as GetButton and DeleteButton. A
    // position goes stale as soon as a button before it is inserted or removed, so ask again after
    // such a change.
    UINT CommandToIndex(UINT nID) const;
    int AddString(UINT nStringID);
    // Takes several strings in one block, each ended by a null and the last followed by a second
    // null. A literal therefore needs an explicit \0 at its end.
    int AddStrings(LPCSTR lpszStrings);
    void Customize();
    void SaveState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName);
    void RestoreState(HKEY hKeyRoot, LPCSTR lpszSubKey, LPCSTR lpszValueName);
    int HitTest(LPPOINT ppt) const;
    int GetHotItem() const;
    int SetHotItem(int nHot);
    DWORD GetExtendedStyle() const;
    DWORD SetExtendedStyle(DWORD dwExStyle);
    DWORD GetStyle() const;
    void SetStyle(DWORD dwStyle);
    BOOL SetMaxTextRows(int iMaxRows);
    int GetTextRows() const;
    void SetRows(int nRows, BOOL bLarger, LPRECT lpRect);
    int GetRows() const;
    BOOL SetIndent(int iIndent);
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* GetImageList() const;
    CImageList* SetHotImageList(CImageList* pImageList);
    CImageList* SetDisabledImageList(CImageList* pImageList);
    BOOL GetButtonInfo(int nID, TBBUTTONINFO* ptbbi) const;
    BOOL SetButtonInfo(int nID, TBBUTTONINFO* ptbbi);
    // No buffer size is passed, so the caller must provide room for the whole text and its null.
    // The CString overload spares the caller that.
    int GetButtonText(UINT idButton, LPSTR lpszText) const;
    CString GetButtonText(UINT idButton) const;
    void GetMaxSize(LPSIZE pSize) const;
    // Finds the button by position and gives it a new id; later calls that go by id must use the
    // new one.
    BOOL SetCmdID(int nIndex, UINT nID);
    void SetOwner(CWnd* pWnd);
};

namespace tidemark::frame {
// Registers the tool bar control's window class (done once; also on first use).
void RegisterToolBarClass();
}  // namespace tidemark::frame
