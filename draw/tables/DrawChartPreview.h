#pragma once
// A small picture over a chart: the pane renders its figures into the
// object's bitmap, which is shown stretched to the object's rectangle with
// an optional thin white frame.

#include <memory>

#include "draw/base/QKBase.h"

class CBitmap;

class CDrawChartPreview : public CQKDrawObj {
public:
    explicit CDrawChartPreview(const RECT* rect);
    ~CDrawChartPreview() override;

    // A bitmap as large as the rectangle, compatible with the screen.
    int CreateBitmap(CQKView* view, int flags);
    CBitmap* GetBitmap() const { return m_bitmap.get(); }
    void Redraw(CQKView* view, CDC* dc);
    void Draw(CDC* dc, const RECT* clip) override;
    int GetPreviewFlags() const { return m_nPreviewFlags; }

private:
    int m_nPreviewFlags = 0x800;
    std::unique_ptr<CBitmap> m_bitmap;
};
