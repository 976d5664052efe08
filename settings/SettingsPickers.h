#pragma once
// Where the program reaches the settings pages and pickers: the colour,
// font, outside program, common indicator, indicator combination and
// keyboard pages of the system settings sheet, the report
// grid's "设置显示字段", the ranking menu's set-up (27220) and the star
// field's "参数设置..." (29442).

class CQKChildFrame;

// Also the Gann tools' parameter dialogs of the chart views.
void InstallSettingsPickers();
// The ranking menu's columns and names (display fields, job 30842).
void RunRankingFields(CQKChildFrame& frame);
