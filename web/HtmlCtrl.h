#pragma once
// CHtmlCtrl: a browser placed on a dialog where a static control stood,
// without document or frame around it. Its pages speak to the dialog with
// "app:" links, which reach OnAppCmd instead of loading. The same unit turns
// UTF-16 text into 7-bit text with "&#xHHHH;" references and back, the form
// the HTML editor exchanges with the browser.

#include <cstddef>
#include <cstdint>

#include "platform/web/HtmlView.h"

class CHtmlCtrl : public CHtmlView {
public:
    CHtmlCtrl() = default;

    // Takes the place and id of the dialog's item `nID`; FALSE when there is
    // no such item or the browser cannot be made.
    BOOL CreateFromStatic(UINT nID, CWnd* pParent);

    // A command of an "app:" link (the text after the prefix).
    virtual void OnAppCmd(LPCSTR lpszWhere) {}

    void OnBeforeNavigate2(LPCSTR lpszURL, DWORD nFlags, LPCSTR lpszTargetFrameName, CByteArray& baPostedData,
                           LPCSTR lpszHeaders, BOOL* pbCancel) override;

protected:
    // A member of its dialog: the window's end deletes nothing.
    void PostNcDestroy() override {}
    afx_msg void OnDestroy();
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()
};

// UTF-16 to ASCII: units up to 126 as one byte, larger ones as "&#x%04X;".
// `units` in: how many source units may be read, out: how many were;
// `bytes` in: the output's capacity, out: the bytes written (without the
// terminating zero, which is always written). A budget that starts at 8
// keeps room for one more reference and the terminator.
void EncodeCharRefs(const char16_t* source, size_t* units, char* out, size_t* bytes);
// ASCII to UTF-16: 8-byte groups "&#xHHHH;" become one unit, other bytes one
// unit each (widened as signed bytes). References in the last 8 bytes stay
// as they are. `bytes` in: the source length, out: the bytes consumed;
// `units` in: the output's capacity in units, out: the units written.
void DecodeCharRefs(const char* source, size_t* bytes, char16_t* out, size_t* units);
