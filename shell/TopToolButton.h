#pragma once
// The self-drawn top tool bar: rows of buttons painted by the program, each
// a bitmap or a caption on a gradient, kept in groups, one group per section
// of "TopTitleButton.cfg" in the settings folder. A line of a section is
// "image,flags,id,name,param,tip,caption".

#include <memory>
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/gdi/GdiObject.h"
#include "platform/base/Geometry.h"

class CDC;
class CWnd;
class TopToolButtonGroup;

constexpr const char* TOP_BUTTON_FILE = "TopTitleButton.cfg";

// Button flags.
constexpr int TOPBTN_HOVER = 0x1;
constexpr int TOPBTN_CLASS_MENU = 0x2;
constexpr int TOPBTN_WORK_AREA = 0x4;
constexpr int TOPBTN_SPECIAL = 0x8;
constexpr int TOPBTN_INFO_PAGE = 0x10;
constexpr int TOPBTN_MESSAGE = 0x20;
constexpr int TOPBTN_DRAG = 0x40;
constexpr int TOPBTN_PAGE = 0x100;
constexpr int TOPBTN_MORE = 0x8000;
// The message a message button sends to its target (lParam: the id).
constexpr UINT TOPBTN_TARGET_MESSAGE = 0x464;

// Drawing settings of section "自绘制顶部工具条设置" of AdvanceFile.cfg.
struct TopToolbarSettings {
    int textMode = 0;  // 1: captions on gradients; else bitmaps
    int height = 0;
    int buttonMargin = 4;
    int buttonSpacing = 4;
    COLORREF backBegin = 0x7D7576;
    COLORREF backEnd = 0x5F5859;
    COLORREF hotEnd = 0x111182;

    bool IsTextMode() const { return textMode == 1; }
    // Read once per process.
    static const TopToolbarSettings& Get();
    static TopToolbarSettings Read();
};

class TopToolButton {
public:
    TopToolButton() = default;
    TopToolButton(const TopToolButton&) = delete;
    TopToolButton& operator=(const TopToolButton&) = delete;

    // A button from the tokens of a line; NULL with fewer than three tokens
    // or, in bitmap mode, when its image cannot be loaded. Added to the group
    // when one is given and the button is no drop-down button.
    static TopToolButton* ParseButtonLine(TopToolButtonGroup* group, const CStringArray& tokens,
                                          const TopToolbarSettings* settings);
    // A page button (flags 0x100, id 1) named and captioned after the page;
    // NULL for an empty name or in bitmap mode.
    static TopToolButton* MakePageButton(const char* pageName, const TopToolbarSettings* settings);
    // The line a save writes: every field, without the run-time hover bit.
    CString FormatButtonLine() const;
    // Reads the children of a drop-down button from the section named after it.
    void LoadChildButtons(const char* section, const char* path, const TopToolbarSettings* settings);
    void DrawButton(CDC* pDC, const RECT& cell, const TopToolbarSettings* settings, bool isHot);
    // What a click does, by its flags: a class button shows the class menu,
    // a special button its command, a page button opens its page (or, on
    // its close glyph, closes it and goes), a work-area button opens the
    // work area, a message button sends 0x464 to the target, a drop-down
    // button shows its list; others send their command to the target.
    // Menus show at the screen point; the client point is the click's.
    LRESULT OnButtonClick(CWnd* target, int screenX, int screenY, const POINT* clientPoint);
    // The drop-down list: the children's captions, "新建..." and "保存".
    LRESULT ShowMoreMenu(CWnd* target, int screenX, int screenY);
    // A copy without bitmaps and children.
    std::unique_ptr<TopToolButton> Copy() const;

    bool IsHovered() const { return (flags & TOPBTN_HOVER) != 0; }

private:
    LRESULT OnSpecialClick();
    LRESULT OnPageClick(const POINT* clientPoint);

public:

    int flags = 0;
    CRect rect{0, 0, 0, 0};
    CRect closeRect{0, 0, 0, 0};
    int id = 0;
    CBitmap normalBitmap;
    CBitmap hoverBitmap;
    CString image;  // the image token, kept so a save keeps it
    CString name;
    CString param;
    CString tip;
    CString caption;
    std::vector<std::unique_ptr<TopToolButton>> children;
    TopToolButtonGroup* group = nullptr;
};

class TopToolButtonGroup {
public:
    TopToolButtonGroup() = default;
    TopToolButtonGroup(const TopToolButtonGroup&) = delete;
    TopToolButtonGroup& operator=(const TopToolButtonGroup&) = delete;

    // Loads the section of the file (in the settings folder); the number of
    // buttons, 0 without change when the file does not exist.
    int LoadButtonGroup(const char* section, const char* fileName, const TopToolbarSettings* settings,
                        int alignment);
    // Places the group in its bar: stores the rectangle and centres the
    // buttons across it, orientation 1 (a row) vertically, any other (a
    // column) horizontally; a group without a height or width there keeps
    // its offset.
    void PlaceBarControl(int left, int top, int right, int bottom, int orientation);
    // The same placement under the group's own name.
    void SetGroupRect(int left, int top, int right, int bottom, int centreMode)
    {
        PlaceBarControl(left, top, right, bottom, centreMode);
    }
    // Painters: the length used along their direction.
    int PaintLeftToRight(CDC* pDC, const TopToolbarSettings* settings);
    int PaintRightToLeft(CDC* pDC, const TopToolbarSettings* settings);
    int PaintTopToBottom(CDC* pDC, const TopToolbarSettings* settings);
    int PaintBottomToTop(CDC* pDC, const TopToolbarSettings* settings);
    TopToolButton* HitTestButtons(CPoint point);
    // Hover bits follow the point; TRUE when one changed. `window` gets the
    // hand cursor over a button and the repaint of what changed.
    BOOL OnHover(CPoint point, CWnd* window);
    void OnLeave();
    TopToolButton* FindButtonByName(const TopToolButton* button, int* index);
    // Adds a copy before the last button (nothing when the name is there) and saves.
    void AddButton(const TopToolButton& button);
    // Removes the button of that name after the user agrees, and saves.
    BOOL RemoveButton(const TopToolButton& button);
    // Writes the group back into its own section, every field of every button.
    BOOL SaveButtonGroup();

    std::vector<std::unique_ptr<TopToolButton>> buttons;
    int width = 0;
    int height = 0;
    int spacing = 1;
    int offset = 0;
    int hotIndex = -1;
    CRect rect{0, 0, 0, 0};
    int alignment = 0;
    CString section;
    CString fileName;
    const TopToolbarSettings* settings = nullptr;

private:
    void MeasureCaptions();
};

// The main frame's "Top" group (section "Top", aligned to the right), which
// the menu bar paints in its free part; loaded on first use.
TopToolButtonGroup& MenuBarTopGroup();
// Forgets the group, so the next use loads the file again.
void ResetMenuBarTopGroup();
