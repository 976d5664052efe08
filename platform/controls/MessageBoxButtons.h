#pragma once
// The texts of the standard message-box buttons, as the system's message
// boxes show them, so boxes the program builds itself read alike.

// The text of IDOK, IDYES, ...; empty for another id.
const char* MessageBoxButtonText(int id);
