#pragma once
// CPrintInfo: the state of one print job or print preview, passed to the
// view's printing operations (OnPreparePrinting, OnBeginPrinting,
// OnPrepareDC, OnPrint, OnEndPrinting).

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"

class CPrintDialog;

class CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    // The pages asked for (the whole range unless the user chose fewer).
    UINT GetFromPage() const { return m_nFromPage ? m_nFromPage : m_nMinPage; }
    UINT GetToPage() const { return m_nToPage ? m_nToPage : m_nMaxPage; }
    void SetFromPage(UINT nPage) { m_nFromPage = nPage; }
    void SetToPage(UINT nPage) { m_nToPage = nPage; }
    // Device of the chosen printer ("PDF" prints to a file).
    const CString& GetDeviceName() const { return m_strDevice; }

    CPrintDialog* m_pPD = nullptr;  // the printer dialog when one was shown (owned by the caller)
    BOOL m_bDocObject = FALSE;
    BOOL m_bDirect = FALSE;    // print without asking (default printer)
    BOOL m_bPreview = FALSE;   // print preview rather than printing
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    CString m_strPageDesc;  // "Page %u" / "Pages %u-%u" of the preview status
    LPVOID m_lpUserData = nullptr;
    CRect m_rectDraw;  // printable area of the page, logical units, set before OnPrint

    // Where the job goes: the printer device and, for "PDF" (or any device
    // when set), the output file.
    CString m_strDevice;
    CString m_strOutput;
    HDC m_hDC = nullptr;  // the printer DC made by DoPreparePrinting (deleted with the record)

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
    UINT m_nFromPage = 0;
    UINT m_nToPage = 0;
};
