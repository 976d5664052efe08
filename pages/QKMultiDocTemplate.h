#pragma once
// The page template: a multi-document template whose frames carry a page
// record, the program-wide map from template id to template, and the
// operations through which every part of the program opens a page.

#include "platform/frame/Frame.h"
#include "platform/window/Window.h"

class PageInfo;
class CPageFrameBase;

class CQKMultiDocTemplate : public CMultiDocTemplate {
    DECLARE_DYNAMIC(CQKMultiDocTemplate)
public:
    CQKMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                        CRuntimeClass* pViewClass);

    CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE) override
    {
        return OpenDocumentFile(lpszPathName, bMakeVisible, nullptr);
    }
    virtual CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible, const PageInfo* page);
    CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) override
    {
        return CreateNewFrame(pDoc, pOther, nullptr);
    }
    CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther, const PageInfo* page);

    // Activates the frame that shows the page, or opens its page file.
    CPageFrameBase* OpenPageByName(const PageInfo* page);
    // A new untitled page of this template; the document goes to the out
    // argument, the active page frame is returned.
    CPageFrameBase* NewPage(CDocument** ppDoc);

private:
    CDocument* OpenWithDefaults(BOOL bMakeVisible, const PageInfo* page);
};

void RegisterTemplateId(int id, CQKMultiDocTemplate* pTemplate);
CQKMultiDocTemplate* FindTemplateById(int id);
// Forgets every registered id (the application's end, and tests).
void ClearTemplateIds();

// Opens or brings forward the page of a template id (see the algorithm in
// QKMultiDocTemplate.cpp); NULL when no live frame results.
CPageFrameBase* OpenPageByTemplateId(int templateId, BOOL activate, int commandArgument = 0,
                                     const int* commandRecord = nullptr);
// The same for a stock: level-2 markets open the level-2 page for the intraday
// command, or when the active page is a trend, quote-board or level-2 view.
CPageFrameBase* OpenStockPage(int marketType, int command, int templateId, BOOL activate, int commandArgument = 0,
                              const int* commandRecord = nullptr, int activeFunctionCode = -1);
