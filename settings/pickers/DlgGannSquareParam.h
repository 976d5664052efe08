#pragma once
// The Gann tools' parameter dialogs, editing the tool's record in place:
// "江恩正方参数设置" for the square and "江恩六角参数设置" for the hexagon.
// A field that fails its check is named in a warning and the dialog stays;
// the fields stored before it keep their new values.

#include "platform/base/CString.h"
#include "controls/PymBaseDialog.h"

struct GannSquareParams;
struct GannHexagonParams;

// Digits, signs and (unless integers only) points, after trimming; an
// empty text passes.
bool IsNumberText(CString text, bool integerOnly);

class CDlgGannSquareParam : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10144;
    static constexpr int kStartPrice = 10295;
    static constexpr int kStep = 10296;
    static constexpr int kCells = 10297;
    static constexpr int kAlgorithm = 10042;
    static constexpr int kArrangement = 10043;
    static constexpr int kShowNumbers = 10131;

    CDlgGannSquareParam(CWnd* parent, GannSquareParams* params);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    GannSquareParams* m_params;
};

class CDlgGannHexagon : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10146;
    static constexpr int kDate = 10132;
    static constexpr int kStartPrice = 10036;
    static constexpr int kCoefficient = 10042;

    CDlgGannHexagon(CWnd* parent, GannHexagonParams* params);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    GannHexagonParams* m_params;
};
