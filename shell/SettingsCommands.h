#pragma once
// The page frames' roads into the settings: the system settings sheet from
// the menus (系统设置, 字体设置, 外部程序设置, 设置常用指标) and the quote
// alarm's list window and settings sheet behind the frame's alarm codes.

void InstallSettingsCommands();
