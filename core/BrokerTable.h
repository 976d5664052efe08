#pragma once
// Hong Kong brokers and their seat numbers from "broker.ini" in the settings
// folder, for the broker queues of the Hong Kong tables. User-interface thread.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/CString.h"

struct BrokerRecord {
    CString m_strNE;   // "NE" name
    CString m_strNC;   // "NC" name
    CString m_strTel;
    // Seat codes (four characters, no terminator): CS to CE as "%04d", then
    // the first four characters of each "CO" piece.
    std::vector<std::array<char, 4>> m_seats;

    int GetSeatCount() const { return static_cast<int>(m_seats.size()); }
    CString GetSeat(int i) const;
};

constexpr int BROKER_MAX_SEATS = 200;

class CBrokerTable {
public:
    // Reads the file: the number of brokers, -1 when "NUM" cannot be read.
    int Load(const char* path);
    // The broker of an NC name, NE name or seat code; NULL for an empty key.
    BrokerRecord* Find(const CString& key) const;
    void Clear();
    int GetCount() const { return static_cast<int>(m_records.size()); }
    bool IsLoaded() const { return m_bLoaded; }

private:
    std::vector<std::unique_ptr<BrokerRecord>> m_records;
    std::unordered_map<std::string, BrokerRecord*> m_byKey;
    bool m_bLoaded = false;
};

// (Re)loads the program-wide table from "broker.ini" in the settings folder:
// the number of brokers, -1 when "NUM" cannot be read.
int LoadBrokerFile();
// The program-wide table, loaded on first use.
CBrokerTable* GetBrokerTable();
BrokerRecord* FindBroker(const CString& key);
// Empties the table (it is loaded again on next use); with destroy set the
// table object itself goes too.
void FreeBrokerTable(BOOL destroy);
