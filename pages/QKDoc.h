#pragma once
// The page document and its page file "<page name>.qte": u16 view count,
// u16 format version (6 when written), each view's own part in view-list
// order, then the page frame's part. No magic, checksum or trailer; an empty
// file opens with the views' defaults.

#include <cstdint>

#include "platform/frame/Frame.h"
#include "platform/window/Window.h"

class PageInfo;

inline constexpr uint16_t kPageFileVersion = 7;

// The version of the page file being read (or last written); the views'
// own parts read what a later version added only when it is high enough.
int GetPageFileVersion();
void SetPageFileVersion(int version);
// A view whose record cannot be read on (a layout of a page class this
// program does not know) stops the reading here: the views read so far
// keep what they read, the others their defaults. Cleared when a read or a
// write starts (SetPageFileVersion).
void StopPageFileRead();
bool IsPageFileReadStopped();

class CQKDoc : public CDocument {
    DECLARE_DYNCREATE(CQKDoc)
public:
    // Modes of SavePage (the low 16 bits of the argument).
    enum SaveMode { kSaveUnlessProtected = 1, kSaveAlways = 2, kSaveAndClose = 4 };

    BOOL SavePage(const PageInfo* page, int mode);
    void Serialize(CArchive& ar) override;
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    void OnCloseDocument() override;

    // 0 once a page file for another number of views was read.
    BOOL m_bValid = TRUE;
    // Set when the page file could not be read and the page opened with its
    // defaults: the automatic saves leave that file alone, an explicit save
    // (mode 2) replaces it.
    BOOL m_bDamagedSource = FALSE;
    // Set by OnOpenDocument when reading threw (as opposed to a file that
    // could not be opened or belongs to other views).
    BOOL m_bReadFailed = FALSE;

protected:
    afx_msg void OnPageClose();
    afx_msg void OnPageSave();
    afx_msg void OnPageSaveAs();
    DECLARE_MESSAGE_MAP()
};
