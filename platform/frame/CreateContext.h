#pragma once
// CCreateContext: what a frame needs to make its view while it is being
// created (the view's class, the document it shows, the template that made
// the frame); handed through CREATESTRUCT::lpCreateParams.

#include "platform/base/Object.h"

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;

struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};
