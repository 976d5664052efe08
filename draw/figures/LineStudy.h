#pragma once
// What a figure needs of its line studies: drawing, geometry, the command
// id that names the kind, and a copy that duplicates what the study owns.
// The studies themselves register a factory for their command ids.

#include <functional>
#include <memory>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CArchive;
class CDC;
class CQKMinuteFigure;
class CQKView;
class CWnd;

class CLineStudy {
public:
    virtual ~CLineStudy() = default;
    virtual void Draw(CDC* dc, const RECT* area) = 0;
    virtual RECT* GetRect(RECT* out) const = 0;
    virtual BOOL SetRect(const RECT* rect, CQKView* view) = 0;
    // Takes over every setting of the other study of the same kind, with
    // copies of whatever the other owns (never shares it).
    virtual void CopyFrom(const CLineStudy& other) = 0;
    // The study's own settings after its command id in the figure's list.
    virtual void Serialize(CArchive&) {}
    // Handle number under the point, minus a segment number, or 0.
    virtual int HitTestHandle(int, int) { return 0; }
    virtual BOOL MoveHandleTo(int, int, int, CQKView*) { return FALSE; }
    // The name the kind was created under (at most 32 bytes kept).
    virtual void SetStudyText(const CString&) {}
    // The study's property sheet over the parent window; TRUE when accepted.
    virtual BOOL EditProperties(CWnd*) { return FALSE; }
    // A key while the study is selected; TRUE when it acted on it.
    virtual BOOL OnStudyKey(UINT, CQKView*) { return FALSE; }

    UINT m_nCommand = 0;
    CQKMinuteFigure* m_pOwner = nullptr;
};

// Makes the study of a command id (30292 to 30310) or nothing.
using LineStudyFactory = std::function<std::unique_ptr<CLineStudy>(UINT command)>;
void SetLineStudyFactory(LineStudyFactory factory);
const LineStudyFactory& GetLineStudyFactory();
