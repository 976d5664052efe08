#pragma once
// Data transfer objects: a data source that offers clipboard formats (to the
// clipboard or to a drag), a data object that reads them (from the clipboard,
// a data source or a drop), and a drop target that lets a window take drops.
// Over the layer's clipboard (platform/window/Clipboard.h) and Qt's drag and drop.
//
// Formats and handles are the clipboard's: global memory, HBITMAP for CF_BITMAP.

#include <map>
#include <memory>

#include "platform/base/File.h"
#include "platform/window/Clipboard.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/Wnd.h"

class QMimeData;

using CLIPFORMAT = WORD;
using DROPEFFECT = DWORD;

#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

class COleDataSource : public CCmdTarget {
public:
    COleDataSource() = default;
    ~COleDataSource() override;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // The source owns the handle from now on (a handle already cached for
    // the format is freed). A NULL handle is ignored.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal);
    // Frees every cached handle.
    void Empty();
    // Puts copies of the cached formats on the clipboard, replacing its
    // content. The clipboard takes the source over (as the class library
    // does): it must have been made with new, and is deleted when the next
    // source goes to the clipboard or the program ends. Do not delete it.
    void SetClipboard();
    // Runs a drag of the cached formats from the window under the mouse
    // (Qt's drag loop); the effect the drop target chose, DROPEFFECT_NONE
    // when dropped nowhere or when there is no display.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT lpRectStartDrag = nullptr);

    // For the data object: whether the format is cached, and a copy of it.
    bool HasFormat(CLIPFORMAT cfFormat) const;
    HANDLE CopyFormat(CLIPFORMAT cfFormat) const;
    const std::map<UINT, HANDLE>& Formats() const { return m_formats; }

private:
    std::map<UINT, HANDLE> m_formats;
};

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() = default;
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // Reads from the clipboard from now on; TRUE.
    BOOL AttachClipboard();
    // Reads a data source (borrowed: it must outlive this object's use).
    void Attach(const COleDataSource* source);
    // Reads desktop drag data (borrowed); for the layer's drop target.
    void AttachMime(const QMimeData* mime);
    void Release();
    void Detach() { Release(); }

    BOOL IsDataAvailable(CLIPFORMAT cfFormat) const;
    // A copy the caller owns (GlobalFree; DeleteObject for CF_BITMAP), or
    // NULL when the format is not there.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat) const;
    // The format's bytes as a file in memory, positioned at the start; the
    // caller deletes it, as in the class library. NULL when the format is
    // not there, and for CF_BITMAP (a handle, not bytes).
    CFile* GetFileData(CLIPFORMAT cfFormat) const;

private:
    enum class From { Nothing, Clipboard, Source, Mime };
    From m_from = From::Nothing;
    const COleDataSource* m_source = nullptr;
    const QMimeData* m_mime = nullptr;
};

// A window's drop target. Register it with the window; Qt's drags over the
// window (or a child of it without a target of its own) call the handlers
// below with the drag's data, in client coordinates of the window.
class COleDropTarget : public CCmdTarget {
public:
    COleDropTarget() = default;
    ~COleDropTarget() override;
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // FALSE when the window is null or already has a target.
    BOOL Register(CWnd* pWnd);
    void Revoke();
    CWnd* GetWindow() const { return m_wnd; }

    // The defaults refuse the drop (DROPEFFECT_NONE / FALSE).
    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);

private:
    CWnd* m_wnd = nullptr;
    HWND m_hWnd = nullptr;
};
