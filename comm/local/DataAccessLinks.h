#pragma once
// Joins the quote answers, the answer storage, the ex-rights adjustment and
// the information tree loader's server-list writer to the seams through
// which the local data server, the period merge and the loader call them.
// Called once at start-up (and by tests); calling it again changes nothing.

void InstallDataAccessLinks();

// The server-list writer of the information tree loader, on
// "Communication.ini" in the settings folder.
void ResetServerListsForInfoTree();
void WriteServerForInfoTree(int channel, const char* name, const char* host, int port, const char* part3,
                            const char* part4);
void SetCurrentServerForInfoTree(int channel, const char* name);
