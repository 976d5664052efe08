// The frame's formula-library and display-command entry: what views and
// dialogs ask of the page frame by a command and a record.

#include <functional>
#include <utility>

#include "comm/local/AnswerStorage.h"
#include "comm/local/LocalCommHandler.h"
#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/figures/ChartImages.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SharedRecords.h"
#include "frames/FunctionCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "frames/RequestSender.h"

namespace {

constexpr int kAfterCloseCommand = 3089;
constexpr int kDisplayOptionCommand = 30068;
constexpr int kTableCellCommand = 3344;
constexpr int kCostSettingsOption = 27;
// The cost distribution's three display styles (options 57 to 59).
constexpr uint32_t kCostStyleBits = 0x3800000;
constexpr uint32_t kCostStyleFirst = 0x800000;
constexpr const char* kUndefinedMark = "-公式未定义";

std::function<void()>& CostSettingsDialog()
{
    static std::function<void()> dialog;
    return dialog;
}

// The library request type of an indicator command; 0 for none.
int IndicatorRequestType(int command)
{
    switch (command) {
    case 28720: return 0x200;  // usage text
    case 28721: return 0x300;  // parameters
    case 28723: return 0x100;  // the formula in the editor
    case 28735: return 0xF00;  // the editor on a new formula
    default: return 0;
    }
}

// An answer's after-close data for the local files: the store is asked with
// no period description, as the record gives none, so it writes nothing and
// says so in the run log. 0 without the store or a record.
int SaveAfterCloseRecord(const void* record)
{
    const auto* sender = GetProgramRequestSender();
    if (!record || !sender || !CLocalCommHandler::FindConnection(sender->GetLocalConnection()))
        return 0;
    SaveAfterClose(nullptr, nullptr, 0);
    return 1;
}

}  // namespace

void CQKChildFrame::SetCostSettingsDialog(std::function<void()> dialog) { CostSettingsDialog() = std::move(dialog); }

void CQKChildFrame::RepaintActivePage()
{
    if (auto* page = dynamic_cast<CQKView*>(GetActiveBaseView()))
        page->InvalidateObject(nullptr);
}

int CQKChildFrame::ApplyDisplayOption(int value)
{
    CPublicData* data = GetPublicData();
    if (value == kCostSettingsOption) {
        // The cost distribution's first style keeps its settings fixed.
        if (!(data->m_dwOptionLow & kCostStyleFirst) && CostSettingsDialog())
            CostSettingsDialog()();
        return 1;
    }
    if (value >= 57 && value <= 59) {
        data->ClearStyleFlags(kCostStyleBits, 0);
        data->SetStyleFlags(kCostStyleFirst << (value - 57), 0);
        InitCostLayerColors();
    }
    RepaintActivePage();
    return 1;
}

int CQKChildFrame::OpenFormulaExpress(int command, void* data)
{
    if (command == kDisplayOptionCommand)
        return ApplyDisplayOption(static_cast<int>(reinterpret_cast<intptr_t>(data)));
    if (command == kTableCellCommand)
        return 0;
    if (command == kAfterCloseCommand)
        return SaveAfterCloseRecord(data);
    if (!data) {
        SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
        return 0;
    }
    auto* record = static_cast<FormulaExpressRecord*>(data);
    CPublicData* publicData = GetPublicData();
    CExpression* formula = publicData->FindFormula(record->name, record->type);
    if (!formula) {
        // A chart names a formula it lost with a mark after its name.
        const int mark = record->name.Find(kUndefinedMark);
        if (mark <= 0)
            return 0;
        const CString bare = record->name.Left(mark);
        formula = publicData->FindFormula(bare, record->type);
        if (!formula)
            return 0;
        record->name = bare;
    }
    if (command == 28719)
        return 1;
    const int type = IndicatorRequestType(command);
    if (type == 0)
        return 0;
    OpenFormulaRequest(type, type == 0x100 ? record->name.GetString() : nullptr, formula, 0, m_hWnd);
    return 1;
}
