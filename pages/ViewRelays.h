#pragma once
// Two small services the page views use: handing a stock record to the
// window that shows a view's caption, and the "enlarge / shrink this cell"
// relay of a view that sits in a split page's splitter.

#include <array>
#include <cstdint>

#include "platform/window/Window.h"

// A window that shows a page view's stock carries one of these; the view
// fills it through SetViewParamBlock when it changes stock.
class CViewParamHolder {
public:
    static constexpr size_t kBlockSize = 52;
    using Block = std::array<uint8_t, kBlockSize>;

    virtual ~CViewParamHolder() = default;
    const Block& GetParamBlock() const { return m_paramBlock; }

protected:
    Block m_paramBlock{};

    friend void SetViewParamBlock(CWnd* window, const void* record);
};

// Copies the first 52 bytes of the record into the window's block and
// repaints the whole window. A NULL record or a window without a block
// changes nothing.
void SetViewParamBlock(CWnd* window, const void* record);

// Command 30197 ("放大/缩小单元") sent by a view inside a split page's
// splitter (or by a page view inside one of its cells) to its frame, with
// data requests held back while the cell changes size. 1 when the
// splitter has a current cell and the command went out, else 0.
int SplitPaneRelayCommand(CWnd* view);
