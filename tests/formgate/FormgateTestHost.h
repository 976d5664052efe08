#pragma once
// A host window for the formula library's tests: answers "Compile Data"
// through a callback and records every "Compile Drag Data" and "Compile
// Update Data" it receives.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SharedRecords.h"
#include "platform/window/Window.h"

namespace formgate_test {

inline void EnsureGui() { AfxWinInit(); }

struct DragNotice {
    WPARAM code;
    int32_t recordCode;
    std::string text;
    StockCode stock;
    LPARAM lParam;
};

class CTestHostWnd : public CWnd {
public:
    std::function<LRESULT(WPARAM, LPARAM)> onCompileData;
    std::vector<DragNotice> drags;
    std::vector<WPARAM> dataRequests;
    std::vector<LPARAM> updates;  // the formula of each "Compile Update Data"
    std::vector<UINT> userMessages;  // WM_USER and above, other than the registered ones

    BOOL CreateHost(int x = 0, int y = 0, int width = 600, int height = 400)
    {
        return CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const FormulaMessages& messages = GetFormulaMessages();
        if (message == messages.compileData) {
            dataRequests.push_back(wParam);
            return onCompileData ? onCompileData(wParam, lParam) : 0;
        }
        if (message == messages.compileDragData) {
            DragNotice notice{wParam, 0, {}, {}, lParam};
            if (wParam != 0x1002 && lParam) {
                const auto* record = reinterpret_cast<const DragDataRecord*>(lParam);
                notice.recordCode = record->code;
                notice.text = record->GetText().GetString();
                notice.stock = record->stock;
            }
            drags.push_back(notice);
            return 0;
        }
        if (message == messages.compileUpdateData) {
            updates.push_back(lParam);
            return 0;
        }
        if (message >= WM_USER && message < 0xC000)
            userMessages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace formgate_test
