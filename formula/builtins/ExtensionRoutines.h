#pragma once
// The routines of the market, index, statement and sector functions, the
// interval statistics and the 52 extension indicators, with the calling
// convention of BuiltinRoutine (see BuiltinRoutines.h).

#include "formula/builtins/BuiltinRoutines.h"

namespace builtin {

// ---- market, index and statement values ----
TM_BUILTIN(FnCapital);
TM_BUILTIN(FnDynaInfo);
TM_BUILTIN(FnFinance);
TM_BUILTIN(FnIndexA);
TM_BUILTIN(FnIndexC);
TM_BUILTIN(FnIndexH);
TM_BUILTIN(FnIndexL);
TM_BUILTIN(FnIndexO);
TM_BUILTIN(FnIndexV);
TM_BUILTIN(FnDateToStr);
TM_BUILTIN(FnPlaySound);
TM_BUILTIN(FnProfFinOn);
TM_BUILTIN(FnBlockCalc);

// ---- sector figures (called by the host's sector report) ----
TM_BUILTIN(FnBkZhangDieFuDu);
TM_BUILTIN(FnBkQZhangDieFuDu);
TM_BUILTIN(FnBkLingZhang);
TM_BUILTIN(FnBkLingDie);
TM_BUILTIN(FnBkVol);
TM_BUILTIN(FnBkAmount);
TM_BUILTIN(FnBkNum);
TM_BUILTIN(FnBkDeal);
TM_BUILTIN(FnBkHuanShouLv);
TM_BUILTIN(FnBkShiYing);

// ---- interval statistics ----
TM_BUILTIN(FnBetweenOpen);
TM_BUILTIN(FnBetweenClose);
TM_BUILTIN(FnBetweenHigh);
TM_BUILTIN(FnBetweenLow);
TM_BUILTIN(FnBetweenVol);
TM_BUILTIN(FnBetweenAmount);
TM_BUILTIN(FnBetweenBeginDate);
TM_BUILTIN(FnBetweenEndDate);
TM_BUILTIN(FnCenterPrice);
TM_BUILTIN(FnZhangDieFuDu);
TM_BUILTIN(FnZhengDangFuDu);
TM_BUILTIN(FnHuanShouLv);
TM_BUILTIN(FnBetweenShiChangBiLi);
TM_BUILTIN(FnQiangDu);
TM_BUILTIN(FnLiangBiFuDu);
// Names without a computation.
TM_BUILTIN(FnProfFin);
TM_BUILTIN(FnBuySell);
TM_BUILTIN(FnMarkerNumber);

// ---- extension indicators VOLKA .. VOLKAC ----
TM_BUILTIN(FnVolkA);
TM_BUILTIN(FnVolkB);
TM_BUILTIN(FnVolkC);
TM_BUILTIN(FnVolkD);
TM_BUILTIN(FnVolkE);
TM_BUILTIN(FnVolkF);
TM_BUILTIN(FnVolkG);
TM_BUILTIN(FnVolkH);
TM_BUILTIN(FnVolkI);
TM_BUILTIN(FnVolkJ);
TM_BUILTIN(FnVolkK);
TM_BUILTIN(FnVolkL);
TM_BUILTIN(FnVolkM);
TM_BUILTIN(FnVolkN);
TM_BUILTIN(FnVolkO);
TM_BUILTIN(FnVolkP);
TM_BUILTIN(FnVolkQ);
TM_BUILTIN(FnVolkR);
TM_BUILTIN(FnVolkS);
TM_BUILTIN(FnVolkT);
TM_BUILTIN(FnVolkU);
TM_BUILTIN(FnVolkV);
TM_BUILTIN(FnVolkW);
TM_BUILTIN(FnVolkX);
TM_BUILTIN(FnVolkY);
TM_BUILTIN(FnVolkZ);
TM_BUILTIN(FnVolkAA);
TM_BUILTIN(FnVolkAB);
TM_BUILTIN(FnVolkAC);

// ---- extension indicators VOLKAD .. VOLKAZ ----
TM_BUILTIN(FnVolkAD);
TM_BUILTIN(FnVolkAE);
TM_BUILTIN(FnVolkAF);
TM_BUILTIN(FnVolkAG);
TM_BUILTIN(FnVolkAH);
TM_BUILTIN(FnVolkAI);
TM_BUILTIN(FnVolkAJ);
TM_BUILTIN(FnVolkAK);
TM_BUILTIN(FnVolkAL);
TM_BUILTIN(FnVolkAM);
TM_BUILTIN(FnVolkAN);
TM_BUILTIN(FnVolkAO);
TM_BUILTIN(FnVolkAP);
TM_BUILTIN(FnVolkAQ);
TM_BUILTIN(FnVolkAR);
TM_BUILTIN(FnVolkAS);
TM_BUILTIN(FnVolkAT);
TM_BUILTIN(FnVolkAU);
TM_BUILTIN(FnVolkAV);
TM_BUILTIN(FnVolkAW);
TM_BUILTIN(FnVolkAX);
TM_BUILTIN(FnVolkAY);
TM_BUILTIN(FnVolkAZ);

}  // namespace builtin
