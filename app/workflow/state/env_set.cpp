// Reading and writing the environment block.

#include "workflow/state/env_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/le_bytes.h"
#include "workflow/host/workflow_ui.h"
#include "workflow/state/atomic_file.h"

namespace workflow {
namespace {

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

int32_t ValidDryingMinutes(int32_t minutes) {
    return minutes < kMinDryingMinutes || minutes > kMaxDryingMinutes ? kDefaultDryingMinutes : minutes;
}

// Up to size bytes from the start of the file: the count read, -1 on an error.
ssize_t ReadPrefix(int fd, uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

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

void LoadEnvironment(const std::filesystem::path& path, int32_t settingsUnit, ENV_SET& env,
                     EnvironmentCopies& copies) {
    copies.temperatureUnit = static_cast<uint32_t>(settingsUnit);
    copies.dryingMinutes = std::to_string(kDefaultDryingMinutes);
    std::memset(&env, 0, sizeof env);

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info {};
        const bool whole = ::fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(kEnvSetSize);
        uint8_t bytes[kEnvSetSize] = {};
        if (ReadPrefix(fd, bytes, sizeof bytes) >= 0) {
            env = DecodeEnvSet(bytes);
            copies.temperatureUnit = static_cast<uint32_t>(env.temperatureUnit);
            copies.dryingMinutes = std::to_string(ValidDryingMinutes(env.dryingMinutes));
        }
        ::close(fd);
        if (!whole) std::memset(&env, 0, sizeof env);
    }
    env.temperatureUnit = static_cast<int32_t>(copies.temperatureUnit);
    env.dryingMinutes = std::stoi(copies.dryingMinutes);
}

void SaveEnvironment(const std::filesystem::path& path, const ENV_SET& env) {
    uint8_t bytes[kEnvSetSize];
    EncodeEnvSet(env, bytes);
    ReplaceFileContents(path, bytes, sizeof bytes);  // a failed save is not reported
}

void OnEnvironment(ENV_SET& env, WorkflowUi& ui) {
    int32_t unit = env.temperatureUnit;
    std::string minutes = std::to_string(env.dryingMinutes);
    ui.RunEnvironmentDialog(unit, minutes);
    env.temperatureUnit = unit;
    env.dryingMinutes = std::atoi(minutes.c_str());
}

}  // namespace workflow
