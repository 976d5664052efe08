#pragma once
// The alarm monitor's two files in the settings folder:
// - "AlarmCondition.dat": i32 alarm count, then each alarm's archive form;
// - "AlarmInfo.dat": the manager's options (u16) and, when their bit 0 is
//   set, an i32 hit count and each hit's archive form.
// Both are read whole before anything is taken: a damaged file gives an
// error and leaves what the manager holds as it was. Both are replaced
// whole, so a write cut short keeps the last good file.

#include <memory>
#include <optional>
#include <vector>

#include "formgate/tools/alarm/AlarmCondition.h"
#include "formula/engine/AlarmRecords.h"
#include "platform/base/CString.h"

class CArchive;

using AlarmList = std::vector<std::unique_ptr<AlarmCondition>>;
using AlarmHitList = std::vector<std::unique_ptr<AlarmHit>>;

// Manager options: bit 0 stores the hits, bit 1 shares a chosen sound file.
inline constexpr uint16_t kAlarmSaveHits = 0x0001;
inline constexpr uint16_t kAlarmShareSound = 0x0002;
inline constexpr uint16_t kAlarmDefaultOptions = 0x0003;

// A hit's archive form: time, market type, code, description, alarm index,
// alarm name, the values, the flags. Storing clears the hit's "new" bit
// first, so stored hits load as seen.
void SerializeAlarmHit(CArchive& ar, AlarmHit& hit);

namespace alarm_file {

CString DefaultPath();
std::vector<uint8_t> Write(const std::vector<const AlarmCondition*>& alarms);
// nullopt for a damaged or truncated file (with the reason in `error`).
std::optional<AlarmList> Read(const std::vector<uint8_t>& bytes, const AlarmStockResolver& resolve,
                              CString* error = nullptr);
// nullopt for a missing file too; `missing` tells the two apart.
std::optional<AlarmList> ReadFile(const CString& path, const AlarmStockResolver& resolve, bool* missing,
                                  CString* error = nullptr);
bool WriteFile(const CString& path, const std::vector<const AlarmCondition*>& alarms);

}  // namespace alarm_file

namespace hit_file {

struct Content {
    uint16_t options = kAlarmDefaultOptions;
    AlarmHitList hits;  // only when options bit 0
};

CString DefaultPath();
// The hits go in only with options bit 0; their "new" bit is cleared.
std::vector<uint8_t> Write(uint16_t options, const AlarmHitList& hits);
std::optional<Content> Read(const std::vector<uint8_t>& bytes, CString* error = nullptr);
std::optional<Content> ReadFile(const CString& path, bool* missing, CString* error = nullptr);
bool WriteFile(const CString& path, uint16_t options, const AlarmHitList& hits);

}  // namespace hit_file
