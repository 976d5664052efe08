/*
 * Defines the contract between a rich edit window and its callers: message numbers, flag values
 * and the records whose addresses travel in wParam or lParam. A caller fills a record, sends the
 * message, and reads the answer from the return value or from the same record. In format records a
 * mask field says which other fields count, so one message can set a single attribute and leave
 * the rest alone. Events go the other way, to the parent, as records that begin with a
 * notification header, and the event mask selects which of them are sent.
 */
#pragma once
// The rich edit control (class "RichEdit20A"): text with character formats
// per range (colour, bold, italic, face, size, character set, protection),
// paragraph formats (alignment, tab stops), undo and redo, find, streams
// and the EN_ notifications (change, selection change, protected text,
// message filter). Positions count characters; a paragraph ends with one
// CR character (WM_GETTEXT gives CR LF).
//
// Protected text (CFE_PROTECTED) with ENM_PROTECTED in the event mask: each
// change that would touch it (typing, deleting, pasting, cutting,
// EM_REPLACESEL, EM_SETCHARFORMAT) first sends EN_PROTECTED with the
// message that makes the change; a nonzero answer cancels the change.

#include "platform/controls/WinControls.h"

#define RICHEDIT_CLASSA "RichEdit20A"
#define RICHEDIT_CLASS RICHEDIT_CLASSA
#define RICHEDIT_CLASS10A "RICHEDIT"
#define MSFTEDIT_CLASS "RICHEDIT50W"

// Numbers from WM_USER up are private to a window class, so the same value means something else to
// another control; send these only to a rich edit window.
#define EM_CANPASTE (WM_USER + 50)
#define EM_DISPLAYBAND (WM_USER + 51)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FINDTEXT (WM_USER + 56)
#define EM_FORMATRANGE (WM_USER + 57)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETOLEINTERFACE (WM_USER + 60)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_PASTESPECIAL (WM_USER + 64)
#define EM_REQUESTRESIZE (WM_USER + 65)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETOLECALLBACK (WM_USER + 70)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_SETTARGETDEVICE (WM_USER + 72)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_FINDWORDBREAK (WM_USER + 76)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)
#define EM_FINDTEXTEX (WM_USER + 79)
#define EM_SETUNDOLIMIT (WM_USER + 82)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_GETUNDONAME (WM_USER + 86)
#define EM_GETREDONAME (WM_USER + 87)
#define EM_STOPGROUPTYPING (WM_USER + 88)
#define EM_SETTEXTMODE (WM_USER + 89)
#define EM_GETTEXTMODE (WM_USER + 90)
#define EM_AUTOURLDETECT (WM_USER + 91)
#define EM_GETTEXTEX (WM_USER + 94)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)
#define EM_SETTEXTEX (WM_USER + 97)
#define EM_SETWORDWRAPMODE (WM_USER + 102)
#define EM_GETWORDWRAPMODE (WM_USER + 103)
#define EM_GETZOOM (WM_USER + 224)
#define EM_SETZOOM (WM_USER + 225)

// Event mask.
#define ENM_NONE 0x00000000u
// These bits select which events are reported; the EN_ codes below are the values that arrive in
// the notification. The two sets are numbered separately and can't stand in for each other.
#define ENM_CHANGE 0x00000001u
#define ENM_UPDATE 0x00000002u
#define ENM_SCROLL 0x00000004u
#define ENM_KEYEVENTS 0x00010000u
#define ENM_MOUSEEVENTS 0x00020000u
#define ENM_REQUESTRESIZE 0x00040000u
#define ENM_SELCHANGE 0x00080000u
#define ENM_DROPFILES 0x00100000u
#define ENM_PROTECTED 0x00200000u
#define ENM_CORRECTTEXT 0x00400000u
#define ENM_LINK 0x04000000u

// Notifications (WM_NOTIFY).
#define EN_MSGFILTER 0x0700
#define EN_REQUESTRESIZE 0x0701
#define EN_SELCHANGE 0x0702
#define EN_DROPFILES 0x0703
#define EN_PROTECTED 0x0704
#define EN_CORRECTTEXT 0x0705
#define EN_STOPNOUNDO 0x0706
#define EN_LINK 0x070B

// Options.
#define ECO_AUTOWORDSELECTION 0x00000001u
#define ECO_AUTOVSCROLL 0x00000040u
#define ECO_AUTOHSCROLL 0x00000080u
#define ECO_NOHIDESEL 0x00000100u
#define ECO_READONLY 0x00000800u
#define ECO_WANTRETURN 0x00001000u
#define ECO_SAVESEL 0x00008000u
#define ECO_SELECTIONBAR 0x01000000u
#define ECO_VERTICAL 0x00400000u
// The ECOOP_ values are operation codes, not bits: ECOOP_AND is 3, which is also ECOOP_SET |
// ECOOP_OR, so compare them for equality.
#define ECOOP_SET 0x0001u
#define ECOOP_OR 0x0002u
#define ECOOP_AND 0x0003u
#define ECOOP_XOR 0x0004u

// Character formats.
#define CFM_BOLD 0x00000001u
#define CFM_ITALIC 0x00000002u
#define CFM_UNDERLINE 0x00000004u
#define CFM_STRIKEOUT 0x00000008u
#define CFM_PROTECTED 0x00000010u
#define CFM_LINK 0x00000020u
#define CFM_WEIGHT 0x00400000u
#define CFM_BACKCOLOR 0x04000000u
#define CFM_CHARSET 0x08000000u
#define CFM_OFFSET 0x10000000u
#define CFM_FACE 0x20000000u
#define CFM_COLOR 0x40000000u
#define CFM_SIZE 0x80000000u
// CFE_PROTECTED stands among the mask names here; it has the same value as CFM_PROTECTED (0x10),
// so the result is the same.
#define CFM_EFFECTS (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFE_PROTECTED | CFM_LINK)
// CFM_WEIGHT and CFM_BACKCOLOR are not included: their fields exist only in CHARFORMAT2A, and a
// caller who wants them must add the bits.
#define CFM_ALL (CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET)

// Each effect has the value of its mask bit. The mask says whether the effect is being set and
// dwEffects says to what: CFM_BOLD in dwMask with CFE_BOLD absent from dwEffects turns bold off.
#define CFE_BOLD 0x00000001u
#define CFE_ITALIC 0x00000002u
#define CFE_UNDERLINE 0x00000004u
#define CFE_STRIKEOUT 0x00000008u
#define CFE_PROTECTED 0x00000010u
#define CFE_LINK 0x00000020u
#define CFE_AUTOBACKCOLOR CFM_BACKCOLOR
// Shares its bit with CFM_COLOR. With that bit in the mask, this effect asks for the system text
// colour and crTextColor is ignored; leave it clear to use crTextColor.
#define CFE_AUTOCOLOR 0x40000000u

// SCF_DEFAULT is zero, so it can't be tested with a bitwise and; it is what remains when no other
// scope bit is set.
#define SCF_DEFAULT 0x0000u
#define SCF_SELECTION 0x0001u
#define SCF_WORD 0x0002u
#define SCF_ALL 0x0004u
#define SCF_USEUIRULES 0x0008u

// The caller sets cbSize before sending the record, since the size is how the control tells this
// form from the longer CHARFORMAT2A.
struct CHARFORMATA {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    // A twip is a twentieth of a point, so 10-point text has a height of 200.
    LONG yHeight;  // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[32];
};
using CHARFORMAT = CHARFORMATA;

// The fields up to szFaceName repeat CHARFORMATA in the same order and types, so code that knows
// only the short form can read the start of this one. Keep the two in step.
struct CHARFORMAT2A {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    char szFaceName[32];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    DWORD lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};
using CHARFORMAT2 = CHARFORMAT2A;

// Paragraph formats.
#define PFM_STARTINDENT 0x00000001u
#define PFM_RIGHTINDENT 0x00000002u
#define PFM_OFFSET 0x00000004u
#define PFM_ALIGNMENT 0x00000008u
#define PFM_TABSTOPS 0x00000010u
#define PFM_NUMBERING 0x00000020u
#define PFM_OFFSETINDENT 0x80000000u

#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3

#define MAX_TAB_STOPS 32

// Only the fields named in dwMask are meaningful. The first cTabCount entries of rgxTabs are the
// tab stops, so the count must not pass MAX_TAB_STOPS.
struct PARAFORMAT {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wReserved;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
};

// cpMax is one past the last character: {2, 5} covers the three characters 2, 3 and 4, and equal
// ends mean an empty range or a bare caret. In a selection, {0, -1} stands for the whole text.
struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};

// EM_FORMATRANGE: the characters chrg laid out in rc (twips) of a page
// rcPage on hdc (measured for hdcTarget).
struct FORMATRANGE {
    HDC hdc;
    HDC hdcTarget;
    RECT rc;
    RECT rcPage;
    CHARRANGE chrg;
};

// lpstrText is the caller's buffer and the record carries no size for it, so it must have room for
// the whole range and a terminating null.
struct TEXTRANGEA {
    CHARRANGE chrg;
    LPSTR lpstrText;
};
using TEXTRANGE = TEXTRANGEA;

struct FINDTEXTA {
    CHARRANGE chrg;
    LPCSTR lpstrText;
};
using FINDTEXT = FINDTEXTA;

// chrg is the range to search; chrgText is filled in with the range of the match, which FINDTEXTA
// has no place for.
struct FINDTEXTEXA {
    CHARRANGE chrg;
    LPCSTR lpstrText;
    CHARRANGE chrgText;
};
using FINDTEXTEX = FINDTEXTEXA;

// Find flags (shared with the find dialog).
#ifndef FR_DOWN
#define FR_DOWN 0x00000001u
// The guard looks at FR_DOWN alone, so a header that defines it earlier must define these two as
// well.
#define FR_WHOLEWORD 0x00000002u
#define FR_MATCHCASE 0x00000004u
#endif

// Selection types.
#define SEL_EMPTY 0x0000u
#define SEL_TEXT 0x0001u
#define SEL_OBJECT 0x0002u
#define SEL_MULTICHAR 0x0004u
#define SEL_MULTIOBJECT 0x0008u

// Streams.
#define SF_TEXT 0x0001u
#define SF_RTF 0x0002u
// The value 3 equals SF_TEXT | SF_RTF, so testing a format for the SF_TEXT bit alone also matches
// this one.
#define SF_RTFNOOBJS 0x0003u
#define SF_TEXTIZED 0x0004u
#define SF_UNICODE 0x0010u
#define SFF_SELECTION 0x8000u

using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);
// The control calls pfnCallback repeatedly with dwCookie, which is how the callback finds its own
// state. A nonzero return stops the transfer and is reported in dwError.
struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
};

#define GTL_DEFAULT 0u
#define GTL_USECRLF 1u
#define GTL_PRECISE 2u
#define GTL_CLOSE 4u
#define GTL_NUMCHARS 8u
#define GTL_NUMBYTES 16u

struct GETTEXTLENGTHEX {
    DWORD flags;
    UINT codepage;
};

#define WBF_WORDWRAP 0x0010u
#define WBF_WORDBREAK 0x0020u

// Notification records.
struct ENPROTECTED {
    // The header comes first in each notification record because WM_NOTIFY passes its address as
    // an NMHDR pointer; the receiver checks the code and then casts to the full record.
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    CHARRANGE chrg;
};

struct SELCHANGE {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp;
};

struct MSGFILTER {
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct ENLINK {
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    CHARRANGE chrg;
};

struct REQRESIZE {
    NMHDR nmhdr;
    RECT rc;
};

struct POINTL {
    LONG x;
    LONG y;
};
