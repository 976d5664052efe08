#pragma once
// Hands the right-bottom pane the makers of its tables: each creator builds
// its table for the pane's view and stock, lays it out and gives it the
// stock. The program calls it once at start-up, before the first page.

void RegisterRightTables();
