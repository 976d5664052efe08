#pragma once
// CDocManager: the application's list of document templates and the
// operations over all of them (new, open, the file dialog, closing all).
// A program may replace it with its own subclass by setting
// CWinApp::m_pDocManager before the first AddDocTemplate.

#include "platform/base/CString.h"
#include "platform/base/List.h"
#include "platform/base/Object.h"

class CDocTemplate;
class CDocument;

class CDocManager : public CObject {
    DECLARE_DYNAMIC(CDocManager)
public:
    CDocManager() = default;
    ~CDocManager() override;  // deletes the templates with auto-delete

    virtual void AddDocTemplate(CDocTemplate* pTemplate);
    virtual POSITION GetFirstDocTemplatePosition() const;
    virtual CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual int GetDocumentCount();

    // The start page: with one template a new document of it.
    virtual void OnFileNew();
    virtual void OnFileOpen();
    // Opens the file with the template that matches it best (an open
    // document of the same path is activated instead).
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    // The file dialog for a document file; FALSE when cancelled.
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                  CDocTemplate* pTemplate);
    virtual void RegisterShellFileTypes(BOOL bCompat);
    virtual void UnregisterShellFileTypes();
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);
    virtual void OnIdle();

    CPtrList m_templateList;
};
