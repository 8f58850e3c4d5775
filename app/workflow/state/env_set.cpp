// Reading and writing the environment block.

#include "workflow/state/env_set.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/le_bytes.h"
#include "platform/atomic_file.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/state/file_prefix.h"

namespace workflow {
namespace {

// The fields carry no tags or lengths, so DecodeSelection must read them in exactly this order and
// with the same widths.
void EncodeSelection(LeWriter& w, const SETTING_SELECTION& s) {
    w.Text(s.printerName);
    w.Text(s.deviceName);
    w.I32(s.calibIndexId);
    w.I16(s.paperSourceId);
    w.I16(s.autoCut);
}

void EncodeSettingSet(LeWriter& w, const SETTING_SET& s) {
    EncodeSelection(w, s.selection);
    w.Text(s.serial);
    w.Text(s.calibFilePath);
}

void DecodeSelection(LeReader& r, SETTING_SELECTION& s) {
    r.Text(s.printerName);
    r.Text(s.deviceName);
    s.calibIndexId = r.I32();
    s.paperSourceId = r.I16();
    s.autoCut = r.I16();
}

void DecodeSettingSet(LeReader& r, SETTING_SET& s) {
    DecodeSelection(r, s.selection);
    r.Text(s.serial);
    r.Text(s.calibFilePath);
}

// A value outside the range is replaced by the default, not moved to the nearest limit.
int32_t ValidDryingMinutes(int32_t minutes) {
    return minutes < kMinDryingMinutes || minutes > kMaxDryingMinutes ? kDefaultDryingMinutes : minutes;
}

// The spans of the block that one writer sets together (the environment dialog,
// the list panel, each folder, each remembered selection and entry, the centre
// dialog), in file order; each runs to the start of the next.
constexpr size_t kSaveUnitStarts[] = {
    0,
    offsetof(ENV_SET, sortColumn),
    offsetof(ENV_SET, importFolder),
    offsetof(ENV_SET, exportFolder),
    offsetof(ENV_SET, calibrationWizard),
    offsetof(ENV_SET, calibrationWizard) + offsetof(SETTING_SET, serial),
    offsetof(ENV_SET, precisionWizard),
    offsetof(ENV_SET, precisionWizard) + offsetof(SETTING_SET, serial),
    offsetof(ENV_SET, manualSelection),
    offsetof(ENV_SET, centerFolder),
    kEnvSetSize,
};

// The units of env that differ from base, copied over current.
void TakeChangedUnits(const ENV_SET& env, const ENV_SET& base, ENV_SET& current) {
    // Units are compared and copied as raw bytes of the structures, so the offsets in the table
    // must follow the member order of ENV_SET. A new member belongs to the unit whose span it
    // falls into.
    const auto* mine = reinterpret_cast<const uint8_t*>(&env);
    const auto* before = reinterpret_cast<const uint8_t*>(&base);
    auto* into = reinterpret_cast<uint8_t*>(&current);
    // The last table entry only closes the span before it: eleven starts make ten units.
    for (size_t unit = 0; unit + 1 < std::size(kSaveUnitStarts); ++unit) {
        const size_t from = kSaveUnitStarts[unit];
        const size_t size = kSaveUnitStarts[unit + 1] - from;
        if (std::memcmp(mine + from, before + from, size) != 0) std::memcpy(into + from, mine + from, size);
    }
}

}  // namespace

// Writes the members in the order DecodeEnvSet reads them; a change to one needs the same change
// in the other, and alters the format of files already stored.
void EncodeEnvSet(const ENV_SET& env, uint8_t out[kEnvSetSize]) {
    LeWriter w(out);
    w.I32(env.temperatureUnit);
    w.I32(env.dryingMinutes);
    w.I16(env.sortColumn);
    w.I16(env.sortOrder);
    for (int16_t width : env.columnWidths) w.I16(width);
    w.Text(env.importFolder);
    w.Text(env.exportFolder);
    EncodeSettingSet(w, env.calibrationWizard);
    EncodeSettingSet(w, env.precisionWizard);
    EncodeSelection(w, env.manualSelection);
    w.Text(env.centerFolder);
    w.Text(env.centerChoice);
    w.Text(env.centerDevice);
    w.I32(env.centerCalibIndexId);
    w.I16(env.centerSortColumn);
    w.I16(env.centerSortOrder);
    for (int16_t width : env.centerColumnWidths) w.I16(width);
}

ENV_SET DecodeEnvSet(const uint8_t in[kEnvSetSize]) {
    LeReader r(in);
    ENV_SET env;
    env.temperatureUnit = r.I32();
    env.dryingMinutes = r.I32();
    env.sortColumn = r.I16();
    env.sortOrder = r.I16();
    for (int16_t& width : env.columnWidths) width = r.I16();
    r.Text(env.importFolder);
    r.Text(env.exportFolder);
    DecodeSettingSet(r, env.calibrationWizard);
    DecodeSettingSet(r, env.precisionWizard);
    DecodeSelection(r, env.manualSelection);
    r.Text(env.centerFolder);
    r.Text(env.centerChoice);
    r.Text(env.centerDevice);
    env.centerCalibIndexId = r.I32();
    env.centerSortColumn = r.I16();
    env.centerSortOrder = r.I16();
    for (int16_t& width : env.centerColumnWidths) width = r.I16();
    return env;
}

std::filesystem::path EnvSetPath(const std::filesystem::path& dataRoot) {
    return dataRoot / "EnvSet.dat";
}

// Null stored bytes mean that no file could be read: the unit then comes from settingsUnit, the
// drying time is the default and the rest of env is zero.
void LoadEnvironmentBytes(const uint8_t* stored, size_t size, int32_t settingsUnit, ENV_SET& env,
                          EnvironmentCopies& copies) {
    copies.temperatureUnit = static_cast<uint32_t>(settingsUnit);
    copies.dryingMinutes = std::to_string(kDefaultDryingMinutes);
    std::memset(&env, 0, sizeof env);
    if (stored != nullptr) {
        // Padding with zeros lets a short block be decoded without reading past its end.
        uint8_t bytes[kEnvSetSize] = {};
        std::memcpy(bytes, stored, std::min(size, kEnvSetSize));
        env = DecodeEnvSet(bytes);
        copies.temperatureUnit = static_cast<uint32_t>(env.temperatureUnit);
        copies.dryingMinutes = std::to_string(ValidDryingMinutes(env.dryingMinutes));
        // From an incomplete block only the temperature unit and drying time are kept. They were
        // copied just above, so the clearing must come after that.
        if (size < kEnvSetSize) std::memset(&env, 0, sizeof env);
    }
    // Puts the two values back after any clearing and carries the corrected drying time into env,
    // so that env and copies agree. stoi gets text made by to_string here, so it always finds a
    // number.
    env.temperatureUnit = static_cast<int32_t>(copies.temperatureUnit);
    env.dryingMinutes = std::stoi(copies.dryingMinutes);
}

void LoadEnvironment(const std::filesystem::path& path, int32_t settingsUnit, ENV_SET& env,
                     EnvironmentCopies& copies) {
    std::vector<uint8_t> bytes;
    const bool read = ReadFilePrefix(path, bytes, kEnvSetSize) == 0;
    LoadEnvironmentBytes(read ? bytes.data() : nullptr, bytes.size(), settingsUnit, env, copies);
}

// Returns 0 or an error code. lastSaved must hold what this instance last loaded or saved, because
// a unit counts as changed only where env differs from it. If this instance changed the drying
// time and another has stored a new sort order, the file ends up with both.
int SaveEnvironment(const std::filesystem::path& path, const ENV_SET& env, ENV_SET& lastSaved) {
    const platform::FileLock lock(path);
    if (!lock.held()) return lock.error();
    // Another instance may have saved since this one loaded: its units stay
    // unless this instance changed the same unit.
    ENV_SET current = env;
    std::vector<uint8_t> stored;
    // The lock is held from this read to the write, so that another instance saving under the same
    // lock cannot slip in between. Without a complete stored block there is nothing to merge, and
    // env is written whole.
    if (ReadFilePrefix(path, stored, kEnvSetSize) == 0 && stored.size() == kEnvSetSize) {
        current = DecodeEnvSet(stored.data());
        TakeChangedUnits(env, lastSaved, current);
    }
    uint8_t bytes[kEnvSetSize];
    EncodeEnvSet(current, bytes);
    const int error = platform::WriteFileAtomically(path, bytes, sizeof bytes);
    // Takes env and not the merged block: with the merged one, units stored by another instance
    // would look changed here and be set back by the next save. After a failure it stays as it
    // was, so the same changes are tried again.
    if (error == 0) lastSaved = env;
    return error;
}

// The dialog edits the drying time as text, hence the conversion there and back. Both values are
// written back whatever the dialog did, so if it leaves them alone env keeps its numbers.
void OnEnvironment(ENV_SET& env, WorkflowUi& ui) {
    int32_t unit = env.temperatureUnit;
    std::string minutes = std::to_string(env.dryingMinutes);
    ui.RunEnvironmentDialog(unit, minutes);
    env.temperatureUnit = unit;
    env.dryingMinutes = std::atoi(minutes.c_str());
}

}  // namespace workflow
