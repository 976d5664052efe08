#pragma once
// The view a page gets when its view class is not part of the program yet:
// an empty page in the background colour that stores nothing in the page file.

#include "platform/frame/Frame.h"
#include "platform/window/Window.h"

class CPageViewBase : public CView {
    DECLARE_DYNCREATE(CPageViewBase)
public:
    void OnDraw(CDC* pDC) override;
};
