#pragma once
// CMemDC: double buffering for a paint pass. Constructed on the stack from
// the DC a window paints on, it is drawn on like any CDC with the target's
// logical coordinates; its destructor copies the picture to the target in
// one transfer. Only the target's clip box is buffered, and the buffer is not
// cleared: the caller paints the whole clip box. A printing target is drawn
// on directly and survives the object.

#include "platform/gdi/DC.h"

class CMemDC : public CDC {
public:
    explicit CMemDC(CDC* pDC);
    ~CMemDC() override;

    // Written `pDC = memDC` or `memDC->...` in paint handlers.
    CMemDC* operator->() { return this; }
    operator CMemDC*() { return this; }

private:
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CDC* m_pDC = nullptr;
    CRect m_rect;
    BOOL m_bMemDC = FALSE;
};
