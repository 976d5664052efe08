#pragma once
// Pinyin initials of stock names, from "pyjc.dat" in the settings folder
// (sections "A" to "Z"; key L of section L lists the characters whose
// pinyin begins with L). Loaded once at start, then read from any thread.

// Reloads the table; nothing when the file does not exist.
void LoadPinyinTable();
void FreePinyinTable();
// Number of characters in the table.
int GetPinyinTableSize();
// Fills the 16-byte pinyin field from the first size bytes of a GBK name
// field: four groups of four letters, the later groups only for names with
// characters of several readings.
void BuildPinyinInitials(const char* gbkName, char* out, int size = 16);
