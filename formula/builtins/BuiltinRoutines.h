#pragma once
// The evaluation routines of the built-in functions, by family. Each has the
// calling convention of BuiltinRoutine: (formula, arguments, result record,
// status) -> value; a series result is left in the record and answered with
// kSeriesMarker.

#include "formula/engine/FunExpresion.h"

#define TM_BUILTIN(name) CalcValue name(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status)

namespace builtin {

// ---- quote and time functions ----
TM_BUILTIN(FnOpen);
TM_BUILTIN(FnHigh);
TM_BUILTIN(FnLow);
TM_BUILTIN(FnClose);
TM_BUILTIN(FnVol);
TM_BUILTIN(FnAmount);
TM_BUILTIN(FnNetValue);
TM_BUILTIN(FnCurrentDate);
TM_BUILTIN(FnDate);
TM_BUILTIN(FnDay);
TM_BUILTIN(FnYear);
TM_BUILTIN(FnWeekday);
TM_BUILTIN(FnHour);
TM_BUILTIN(FnMinute);
TM_BUILTIN(FnTime);
TM_BUILTIN(FnMonth);
TM_BUILTIN(FnAskPrice);
TM_BUILTIN(FnAskVol);
TM_BUILTIN(FnBidPrice);
TM_BUILTIN(FnBidVol);
TM_BUILTIN(FnBuyVol);
TM_BUILTIN(FnSellVol);

// ---- reference and moving-window functions ----
TM_BUILTIN(FnRef);
TM_BUILTIN(FnBackSet);
TM_BUILTIN(FnBarsCount);
TM_BUILTIN(FnBarsLast);
TM_BUILTIN(FnBarsSince);
TM_BUILTIN(FnCount);
TM_BUILTIN(FnSum);
TM_BUILTIN(FnMa);
TM_BUILTIN(FnHhv);
TM_BUILTIN(FnLlv);
TM_BUILTIN(FnHhvBars);
TM_BUILTIN(FnLlvBars);
TM_BUILTIN(FnSumBars);
TM_BUILTIN(FnDma);
TM_BUILTIN(FnEma);
TM_BUILTIN(FnSma);
TM_BUILTIN(FnWeekA);
TM_BUILTIN(FnWeekT);

// ---- logic, arithmetic, mathematics and statistics ----
TM_BUILTIN(FnIf);
TM_BUILTIN(FnIfx);
TM_BUILTIN(FnIsDown);
TM_BUILTIN(FnIsEqual);
TM_BUILTIN(FnIsUp);
TM_BUILTIN(FnCross);
TM_BUILTIN(FnAbs);
TM_BUILTIN(FnMax);
TM_BUILTIN(FnMin);
TM_BUILTIN(FnMod);
TM_BUILTIN(FnNot);
TM_BUILTIN(FnReverse);
TM_BUILTIN(FnSgn);
TM_BUILTIN(FnLn);
TM_BUILTIN(FnLog);
TM_BUILTIN(FnAveDev);
TM_BUILTIN(FnDevSq);
TM_BUILTIN(FnForcast);
TM_BUILTIN(FnSlope);
TM_BUILTIN(FnStd);
TM_BUILTIN(FnStdP);
TM_BUILTIN(FnVar);
TM_BUILTIN(FnVarP);
TM_BUILTIN(FnBarPos);
TM_BUILTIN(FnDataType);
TM_BUILTIN(FnWinner);
// The routine of the names without one of their own: 0.0 at every bar.
TM_BUILTIN(FnEmpty);

// ---- drawing functions, line styles and colours ----
TM_BUILTIN(FnDrawIcon);
TM_BUILTIN(FnDrawLine);
TM_BUILTIN(FnDrawText);
TM_BUILTIN(FnDrawTextRel);
TM_BUILTIN(FnDrawTextAbs);
TM_BUILTIN(FnPolyLine);
TM_BUILTIN(FnStickLine);
TM_BUILTIN(FnDrawTextEx);
TM_BUILTIN(FnDrawNumber);
TM_BUILTIN(FnFillRgn);
TM_BUILTIN(FnDrawGbk);
TM_BUILTIN(FnPartLine);
TM_BUILTIN(FnDrawBand);
TM_BUILTIN(FnVertLine);
TM_BUILTIN(FnHoriLine);
TM_BUILTIN(FnSetWebUrl);
TM_BUILTIN(FnRgb);

// A style or colour constant: its number, status untouched.
template <int32_t Value>
TM_BUILTIN(FnConstant)
{
    return static_cast<double>(Value);
}

// ---- window, logic and text utilities ----
TM_BUILTIN(FnTma);
TM_BUILTIN(FnWma);
TM_BUILTIN(FnAny);
TM_BUILTIN(FnAll);
TM_BUILTIN(FnConst);
TM_BUILTIN(FnFilter);
TM_BUILTIN(FnLongCross);
TM_BUILTIN(FnBetween);
TM_BUILTIN(FnRange);
TM_BUILTIN(FnIsLastBar);
TM_BUILTIN(FnIntPart);
TM_BUILTIN(FnRound);
TM_BUILTIN(FnPow);
TM_BUILTIN(FnPeakBars);
TM_BUILTIN(FnSysParam);
TM_BUILTIN(FnStrOut);
TM_BUILTIN(FnNumToStr);
TM_BUILTIN(FnRefX);

}  // namespace builtin
