#pragma once
// CAnimateCtrl: the class library's animation control object. A clip is a
// bitmap of square frames side by side (resources/bitmaps/<id>).

#include "platform/controls/CommCtrl.h"
#include "platform/window/Wnd.h"

class CAnimateCtrl : public CWnd {
    DECLARE_DYNAMIC(CAnimateCtrl)
public:
    CAnimateCtrl() = default;
    ~CAnimateCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL Open(LPCSTR lpszFileName) { return static_cast<BOOL>(SendMessage(ACM_OPENA, 0, reinterpret_cast<LPARAM>(lpszFileName))); }
    BOOL Open(UINT nID) { return static_cast<BOOL>(SendMessage(ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(nID)))); }
    BOOL Close() { return Open(static_cast<LPCSTR>(nullptr)); }
    // From and to are frame numbers (to 0xFFFF: the last); nRep -1 for ever.
    BOOL Play(UINT nFrom, UINT nTo, UINT nRep)
    {
        return static_cast<BOOL>(SendMessage(ACM_PLAY, static_cast<WPARAM>(nRep), MAKELPARAM(nFrom, nTo)));
    }
    BOOL Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }
    BOOL Seek(UINT nTo) { return Play(nTo, nTo, 1); }
};
