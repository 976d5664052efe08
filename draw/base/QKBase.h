#pragma once
// The roots of every chart and table element: CQKBase (identity, position,
// style and status bits, parent and view, children, request and answer
// hooks, default mouse and key behaviour with the drag of an object) and
// CQKDrawObj (the stock shown, resize handles, tracker and selection).
// CDrawObjGroup binds figures that share one rectangle. User-interface
// thread only.

#include <cstdint>
#include <memory>

#include "core/StockCode.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/Object.h"
#include "platform/base/Time.h"
#include "platform/base/WinTypes.h"

class CArchive;
class CCmdUI;
class CDC;
class CDocument;
class CQKView;
class CStockInfo;
class CWnd;

// Status bits (SetStatus ors them in).
constexpr UINT QKSTATUS_ACTIVE = 1;
constexpr UINT QKSTATUS_GROUP = 4;
constexpr UINT QKSTATUS_CLICK_CHILD = 8;
constexpr UINT QKSTATUS_HITTEST_CHILD = 16;
// Style bits of the base.
constexpr UINT QKSTYLE_TRACKER = 0x4;  // handles drawn while selected
constexpr UINT QKSTYLE_NO_INTERSECT = 0x8;
constexpr UINT QKSTYLE_HIDDEN = 0x2000000;
constexpr UINT QKSTYLE_DISABLED = 0x4000000;

// Answers are packets with the 16-byte answer header; list answers carry a
// 32-bit item count at byte 16 and items from byte 20.
constexpr int ANSWER_ITEMS_OFFSET = 20;

// The data-receiver interface: how a view hands answers to an object.
class CDataReceiver {
public:
    virtual ~CDataReceiver() = default;
    virtual CQKView* GetView() = 0;
    virtual int ForwardUpdate(void* a, void* pNewData, CQKView* pView, int length);
    virtual int ForwardUpdate2(void* a, void* pNewData, CQKView* pView, int length);
    // An answer packet from the network with the number of bytes received;
    // a reader never reads past them, and a negative length is no answer.
    virtual void OnUpdate(void* pNewData, CQKView* pView, int length) {}
    // A packet of the information channel for the outside data library,
    // with the number of bytes received (the same rule as OnUpdate).
    virtual void OnOutsideData(void* pNewData, CQKView* pView, int length) {}
};

// The name interface.
class CObjectName {
public:
    virtual ~CObjectName() = default;
    virtual void SetName(const char* name) = 0;
    virtual CString GetName() const = 0;
};

class CQKBase : public CObject, public CDataReceiver, public CObjectName {
    DECLARE_DYNCREATE(CQKBase)
public:
    // Id from the counter, drag mode 2, visible; the view is the program
    // context's default view.
    CQKBase();
    // The same with the rectangle; view and parent stay NULL for the creator.
    explicit CQKBase(const RECT* rect);
    ~CQKBase() override;
    CQKBase(const CQKBase&) = delete;
    CQKBase& operator=(const CQKBase&) = delete;

    // --- primary interface -------------------------------------------------
    void Serialize(CArchive& ar) override;
    virtual BOOL IsOwnKind() const;
    virtual UINT GetStatus(UINT mask) const { return m_byStatus & mask; }
    virtual void SetStatus(UINT bits) { m_byStatus = static_cast<uint8_t>(m_byStatus | bits); }
    virtual void SetView(CQKView* view) { m_pView = view; }
    virtual void SetParent(CQKBase* parent) { m_pParent = parent; }
    virtual void SetString(CString) {}
    virtual void FreeData() {}
    virtual void MoveTo(RECT rect);
    virtual RECT* GetBoundRect(RECT* out) { return GetRect(out); }
    virtual BOOL SetRect(const RECT*, CQKView*) { return FALSE; }
    virtual void OnLayoutChanged(int) {}
    virtual BOOL OnMouseWheel(UINT, short, int, int) { return FALSE; }
    virtual void ShowObject(BOOL show, CQKView* view);
    virtual int IsVisible() const { return (m_dwStyle & QKSTYLE_HIDDEN) ? 0 : m_byVisible; }
    virtual RECT* GetRect(RECT* out) const;
    virtual RECT* GetClientRect(RECT* out) const { return GetRect(out); }
    virtual RECT* GetOldRect(RECT* out) const;
    virtual UINT GetStyle() const { return m_dwStyle; }
    virtual void ResetLinks() {}
    virtual BOOL AddLink(void*) { return FALSE; }
    virtual BOOL AddLink2(void*) { return FALSE; }
    virtual BOOL AddLink3(void*) { return FALSE; }
    virtual BOOL AddLink4(void*) { return FALSE; }
    virtual int EditParams() { return 0; }
    virtual void SetUserData(UINT first, UINT second)
    {
        m_dwUserData[0] = first;
        m_dwUserData[1] = second;
    }
    // The screen rectangle of the view's window less 10 pixels left and
    // right and 15 top and bottom; 0 without a view window.
    virtual BOOL GetDragClipRect(RECT* out, int x, int y);
    virtual void RecalcLayout() {}
    virtual void OnViewChanged(CQKView*, int, int) {}
    virtual void OnChildMoved(CQKBase*) {}
    virtual void ReservedA() {}
    virtual BOOL IsActive() const { return IsVisible() && GetStatus(QKSTATUS_ACTIVE); }
    virtual void InvalidateSubRect(int left, int top, int right, int bottom);
    virtual void Invalidate(CQKView* view = nullptr);
    virtual int SaveAs(CString path, int format, CWnd* window);
    virtual BOOL ExchangeSetting(void*, BOOL) { return FALSE; }
    virtual int BuildTitle(void*, void*) { return 0; }
    virtual void DrawBackground(CDC*) {}
    virtual void ReservedB(void*, void*) {}
    // The drag of the object with the mouse (drag mode 0 across, 1 up and
    // down, else both ways); 1 when the object moved.
    virtual BOOL OnLButtonDown(UINT nFlags, int x, int y, void* extra);
    virtual BOOL OnLButtonDblClk(UINT, int, int, void*) { return FALSE; }
    virtual BOOL OnLButtonUp(UINT, int, int, void*) { return IsVisible() ? TRUE : FALSE; }
    virtual BOOL OnMouseMove(UINT, int, int, void*)
    {
        IsVisible();
        return FALSE;
    }
    virtual BOOL OnRButtonDown(UINT, int, int, void*, void*) { return FALSE; }
    virtual BOOL OnRButtonUp(UINT, int, int, void*, void*) { return FALSE; }
    virtual int HitTest(UINT, int, int) { return 0; }
    virtual int OnKeyDown(UINT, UINT, UINT) { return 1; }
    virtual CStockInfo* GetCurCode() { return nullptr; }
    virtual int AttachView(CQKView*, BOOL) { return 0; }
    virtual void RequestData() {}
    // Builds the object's request; the base builds none.
    virtual void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int, CPtrArray* extra,
                              CPtrArray* packets, CWordArray* lengths);
    // Distance in bytes from the first item back to the item of the stock
    // (0 for the first, negative for later ones); -1 when absent. Items of
    // 12 + 24n bytes. Every finder reads only the answerLength bytes of the
    // answer and finds nothing in an answer of unknown (negative) length.
    virtual int FindCodeInAnswer(const void* answer, CStockInfo* info, int answerLength);
    // The same with items of 20 + 8n bytes.
    virtual int FindCodeInAnswer2(const void* answer, CStockInfo* info, int answerLength);
    // Real-time quote records of the stock: without a list the index of the
    // first with *out at it; with a list every match is appended and the
    // list's size returned; -1 when none.
    virtual int FindCodeInAnswerList(const void* answer, const void** out, CStockInfo* info, CPtrArray* list, int,
                                     int answerLength);
    virtual BOOL IsCodeEqual(const void* answer, CStockInfo* info);
    // Bytes 4-7 of the answer hold this object's owner key.
    virtual BOOL IsOwnerOf(const void* answer) const;
    virtual BOOL OnCommand(UINT, LPARAM) { return FALSE; }
    virtual BOOL OnUpdateCommand(CCmdUI*, LPARAM) { return FALSE; }
    virtual int OnViewNotify(CQKView*, int, int) { return 0; }
    virtual int ShowTip(void*, int, int, int, int) { return 0; }
    virtual int GetTipText(void*, int, int*) { return 0; }
    virtual int EndTracking() { return 0; }
    virtual int GetTrackState() { return 0; }
    virtual void SetTrackState(int) {}
    virtual void Enable(BOOL enable);
    virtual void LayoutTitle(void*, int, int, int, int) {}
    virtual CString* GetSaveFolder(CString* out);
    virtual int OnMenuCommand(UINT, LPARAM) { return 0; }
    virtual std::unique_ptr<CString> GetMenuItemText(void*) { return nullptr; }
    virtual int GetContextMenuId(UINT, int, int) { return -1; }
    virtual void SetOwnerFrame(void*) {}
    virtual void* GetTrackObject() { return nullptr; }
    virtual LRESULT RelayOperation(WPARAM, LPARAM) { return 0; }
    virtual int ResetValueRange() { return 0; }
    virtual double GetDefaultMax() { return 50.0; }
    virtual double GetDefaultMin() { return -50.0; }
    virtual CString* GetExportText(CString* out, int, CString, int);
    virtual BOOL UpdateStockInfo(const CStockInfo*) { return FALSE; }

    // --- data-receiver and name interfaces ----------------------------------
    CQKView* GetView() override;
    void SetName(const char* name) override;
    CString GetName() const override { return m_strName; }

    // --- non-virtual --------------------------------------------------------
    void AddStyle(UINT mask) { m_dwStyle |= mask; }
    void RemoveStyle(UINT mask) { m_dwStyle &= ~mask; }
    UINT TestStyle(UINT mask) const { return m_dwStyle & mask; }
    void SetKind(int kind) { m_byKind = static_cast<uint8_t>(kind); }
    BOOL IsKind(int kind) const { return m_byKind == static_cast<uint8_t>(kind); }
    // Takes a caller-chosen id only when it is above the id counter.
    BOOL SetObjectId(UINT id, BYTE dragMode);
    CQKBase* FindChild(UINT id) const;
    CQKBase* GetChildAt(int index) const;
    int FindQuoteRecord(const void* answer, const void** out, const StockCode* code, int answerLength);
    UINT GetObjectId() const { return m_nId; }
    // The 32-bit key that requests carry at bytes 4-7 for this object.
    uint32_t GetOwnerKey() const { return m_nOwnerKey; }
    CQKBase* GetParent() const { return m_pParent; }
    CQKView* GetOwnView() const { return m_pView; }
    CObArray& GetChildren() { return m_children; }
    // Appends a child (not owned).
    void AddChild(CQKBase* child) { m_children.Add(child); }
    BYTE GetDragMode() const { return m_byDragMode; }
    BYTE GetKind() const { return m_byKind; }

    // The process-wide id counter (0 at start; each constructor increments).
    static UINT GetIdCounter();

    CString m_strName;
    UINT m_nId = 0;
    CObArray m_children;  // not owned
    uint8_t m_byDragMode = 2;
    uint8_t m_byStatus = 0;
    CQKBase* m_pParent = nullptr;
    CQKView* m_pView = nullptr;
    RECT m_rect{};
    RECT m_oldRect{};
    UINT m_dwUserData[2] = {0, 0};
    UINT m_dwStyle = 0;
    uint8_t m_byVisible = 1;
    uint8_t m_byKind = 0;

protected:
    // The drag loop of OnLButtonDown; returns the tracked rectangle.
    RECT TrackDrag(int x, int y, const RECT& clip);

private:
    uint32_t m_nOwnerKey = 0;
};

// The selection interface of a drawing object.
class CSelectable {
public:
    virtual ~CSelectable() = default;
    virtual BOOL IsSelected() const = 0;
    virtual UINT GetSelectionValue3() const = 0;
    virtual UINT GetSelectionValue1() const = 0;
    virtual void Select() = 0;
    virtual void Deselect() = 0;
    virtual void SelectionOp1(int) {}
    virtual BOOL SelectionOp2(int, int) { return FALSE; }
    virtual int SelectionOp3(int) { return -1; }
    virtual void SelectionOp4(int, int) {}
};

class CQKDrawObj : public CQKBase, public CSelectable {
    DECLARE_DYNCREATE(CQKDrawObj)
public:
    CQKDrawObj();
    explicit CQKDrawObj(const RECT* rect);
    ~CQKDrawObj() override;

    void Serialize(CArchive& ar) override;
    BOOL IsOwnKind() const override;
    void FreeData() override;
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    void ShowObject(BOOL show, CQKView* view) override;
    CStockInfo* GetCurCode() override;
    BOOL UpdateStockInfo(const CStockInfo* info) override;

    // --- the sixteen operations of drawing objects -------------------------
    virtual int GetHandleCount() { return 8; }
    virtual POINT* GetHandle(POINT* out, int handle);
    virtual HCURSOR GetHandleCursor(int handle);
    virtual void Draw(CDC*, const RECT*) {}
    // Inverts a 5 x 5 square at each handle while style bit 0x4 is set and
    // state is 1 or 2.
    virtual void DrawTracker(CDC* dc, int state, const RECT* clip);
    virtual void SetSize(const SIZE* size, CQKView* view);
    // The handle under the point; buttonDown and flags are for subclasses
    // that act on a click (the list object selects the item).
    virtual int HitTestHandle(int x, int y, CQKView* view, int buttonDown = 0, int flags = 0);
    virtual BOOL Intersects(const RECT* rect);
    virtual BOOL MoveHandleTo(int handle, int x, int y, CQKView* view);
    virtual void Activate(int, CQKView*) {}
    virtual void Delete() { delete this; }
    virtual BOOL OnObjectKey(UINT, UINT, UINT, CQKView*) { return FALSE; }
    virtual void FillStateRecord(void*, const char*) {}
    virtual void SetStockInfo(const CStockInfo* info);
    virtual int ApplyRecord(const void*) { return 0; }
    virtual BOOL GetDataAt(int, int, int, void*) { return FALSE; }

    // --- replay -------------------------------------------------------------
    virtual BOOL IsReplaying() const { return m_byReplaying; }
    virtual int GetReplayEnd() const { return m_nReplayEnd; }
    virtual int GetReplayPos() const { return m_nReplayPos; }
    virtual void BeginReplay() { m_byReplaying = 1; }
    virtual void EndReplay() { m_byReplaying = 0; }
    virtual void ReplayStep(int) {}
    virtual BOOL GetBarDate(int, SYSTEMTIME*) { return FALSE; }
    virtual int FindBarNearDate(const SYSTEMTIME*) { return -1; }
    virtual void PaintReplay(CDC*, RECT) {}

    // --- selection interface ------------------------------------------------
    BOOL IsSelected() const override { return m_bySelected; }
    UINT GetSelectionValue3() const override { return m_dwSelection[2]; }
    UINT GetSelectionValue1() const override { return m_dwSelection[0]; }
    void Select() override { m_bySelected = 1; }
    void Deselect() override { m_bySelected = 0; }

    // Number formatting of the shared rules.
    static void FormatUIntText(UINT value, long reference, short decimals, int divisor, char* out, UINT flags);
    static void FormatDoubleValueText(double value, long reference, short decimals, int divisor, char* out,
                                      UINT flags);
    static void FormatLongText(long value, long reference, int divisor, short decimals, char* out, UINT flags);

    CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* document) { m_pDocument = document; }

    uint8_t m_bySelected = 0;
    UINT m_dwSelection[4] = {0, 0, 0, 0};
    UINT m_dwSpare = 0;
    CDocument* m_pDocument = nullptr;
    UINT m_dwSpare2 = 0;
    std::unique_ptr<CStockInfo> m_pStock;
    // Replay state.
    uint8_t m_byReplaying = 0;
    int m_nReplayPos = 0;
    int m_nReplayStart = 0;
    int m_nReplayEnd = 0;
    int m_nReplayWindowStart = 0;
    int m_nReplaySavedPitch = 0;
};

// What a group asks of its member figures; the minute and K-line figures
// implement it.
class CGroupMember {
public:
    virtual ~CGroupMember() = default;
    virtual bool IsMinuteFigure() const { return false; }
    virtual bool IsTechKLine() const { return false; }
    virtual bool HasEngine() const { return false; }
    // The flag word of the figure's drawing engine.
    virtual void SetEngineFlags(uint32_t) {}
    virtual void ClearEngineFlags(uint32_t) {}
    virtual void ApplyEngineSetting(uint32_t) {}
    virtual void ToggleDisplayFlag(uint16_t) {}
    virtual bool IsOverlay() const { return false; }
    virtual void UpdateIndicator(void*, int, const char*) {}
    virtual const StockCode* GetSourceStock() const { return nullptr; }
    virtual uint8_t GetIndicatorFlags() const { return 0; }
    virtual void ClearHighlight() {}
};

// Binds figures of one pane that share a rectangle; members are ids of the
// parent's children.
class CDrawObjGroup : public CQKBase {
public:
    CDrawObjGroup();
    CDrawObjGroup(const RECT* rect, CQKView* view, CQKBase* parent);

    void CopyFrom(const CDrawObjGroup* other);
    void AddMember(UINT id, BOOL unite);
    void MoveTo(RECT rect) override;
    void RemoveMember(UINT id, BOOL relayout);
    BOOL HasMember(UINT id) const;
    BOOL IndexOfMember(UINT id, short* out) const;
    CQKBase* GetMemberAt(int index) const;
    CQKBase* GetFirstMember() const;
    CQKBase* GetLastMember() const;
    int GetMemberCount() const { return static_cast<int>(m_members.GetSize()); }
    void SetMemberEngineFlags(uint32_t mask);
    void ClearMemberEngineFlags(uint32_t mask);
    // Type 1 sets, -1 clears the mask in each member's engine flags, 2 hands
    // it to the engine's setting; other types do nothing.
    void ChangeMemberEngineFlags(int type, uint32_t mask);
    void ToggleMemberMark();
    // The indicator update of every K-line member, filtered by code[0]: NULL
    // or 7 all, 8 and 11 the non-overlays, others none. An exception of a
    // member ends the round.
    void BroadcastToMembers(void* arg, int value, const char* code);
    // Id of the first K-line member showing the source (or, not exact, a
    // stock of its market class); -1 when none.
    int FindMemberBySource(const StockCode* source, BOOL exact) const;
    int FindMemberByFlags(uint8_t mask) const;
    // Puts the non-overlay K-line members at the head of the view's object
    // list in member order (the last first); only with two or more members.
    void RestackMembers();

    CDWordArray m_members;

private:
    CQKBase* FindMember(UINT id) const;
};

// Same market type and the same code text ignoring case; 0 when either is NULL.
BOOL IsSameStock(const StockCode* a, const StockCode* b);
