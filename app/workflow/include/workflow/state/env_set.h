#pragma once
// The environment block kept between runs in "EnvSet.dat": temperature unit,
// drying time, the list panel's layout, the last folders of the file dialogs and
// the remembered selections of each view. The file holds exactly this block,
// little-endian, without padding.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace workflow {

class WorkflowUi;

inline constexpr size_t kEnvSetSize = 2336;
inline constexpr size_t kSettingSetSize = 565;
inline constexpr size_t kSettingSelectionSize = 294;
inline constexpr int32_t kMinDryingMinutes = 10;
inline constexpr int32_t kMaxDryingMinutes = 120;
inline constexpr int32_t kDefaultDryingMinutes = 30;

#pragma pack(push, 1)

// The first five fields of a SETTING_SET: what the settings panel writes.
struct SETTING_SELECTION {
    char printerName[221];
    char deviceName[65];
    int32_t calibIndexId;
    int16_t paperSourceId;
    int16_t autoCut;
};

struct SETTING_SET {
    SETTING_SELECTION selection;
    char serial[11];          // of the remembered entry
    char calibFilePath[260];  // of the remembered entry
};

struct ENV_SET {
    int32_t temperatureUnit;  // 0 Celsius, 1 Fahrenheit
    int32_t dryingMinutes;    // 10 to 120
    int16_t sortColumn;       // list panel
    int16_t sortOrder;
    int16_t columnWidths[5];  // a first width of 0 or less: the panel's defaults
    char importFolder[260];
    char exportFolder[260];
    SETTING_SET calibrationWizard;
    SETTING_SET precisionWizard;
    SETTING_SELECTION manualSelection;  // manual and management views
    char centerFolder[260];
    char centerChoice[33];  // text of the centre dialog's first choice list
    char centerDevice[65];
    int32_t centerCalibIndexId;
    int16_t centerSortColumn;
    int16_t centerSortOrder;
    int16_t centerColumnWidths[2];
};

#pragma pack(pop)

static_assert(sizeof(SETTING_SELECTION) == kSettingSelectionSize);
static_assert(offsetof(SETTING_SELECTION, deviceName) == 221);
static_assert(offsetof(SETTING_SELECTION, calibIndexId) == 286);
static_assert(offsetof(SETTING_SELECTION, paperSourceId) == 290);
static_assert(offsetof(SETTING_SELECTION, autoCut) == 292);
static_assert(sizeof(SETTING_SET) == kSettingSetSize);
static_assert(offsetof(SETTING_SET, serial) == 294);
static_assert(offsetof(SETTING_SET, calibFilePath) == 305);
static_assert(sizeof(ENV_SET) == kEnvSetSize);
static_assert(offsetof(ENV_SET, dryingMinutes) == 4);
static_assert(offsetof(ENV_SET, sortColumn) == 8);
static_assert(offsetof(ENV_SET, sortOrder) == 10);
static_assert(offsetof(ENV_SET, columnWidths) == 12);
static_assert(offsetof(ENV_SET, importFolder) == 22);
static_assert(offsetof(ENV_SET, exportFolder) == 282);
static_assert(offsetof(ENV_SET, calibrationWizard) == 542);
static_assert(offsetof(ENV_SET, precisionWizard) == 1107);
static_assert(offsetof(ENV_SET, manualSelection) == 1672);
static_assert(offsetof(ENV_SET, centerFolder) == 1966);
static_assert(offsetof(ENV_SET, centerChoice) == 2226);
static_assert(offsetof(ENV_SET, centerDevice) == 2259);
static_assert(offsetof(ENV_SET, centerCalibIndexId) == 2324);
static_assert(offsetof(ENV_SET, centerSortColumn) == 2328);
static_assert(offsetof(ENV_SET, centerSortOrder) == 2330);
static_assert(offsetof(ENV_SET, centerColumnWidths) == 2332);

// The file's bytes. Decoding ends every text field in a zero byte.
void EncodeEnvSet(const ENV_SET& env, uint8_t out[kEnvSetSize]);
ENV_SET DecodeEnvSet(const uint8_t in[kEnvSetSize]);

// "EnvSet.dat" in the program's data folder.
std::filesystem::path EnvSetPath(const std::filesystem::path& dataRoot);

// The application's working copies of the unit and the drying time.
struct EnvironmentCopies {
    uint32_t temperatureUnit = 0;
    std::string dryingMinutes = "30";
};

// Reads the block at start. settingsUnit is the "Temparature" value of Settings.ini.
// A missing file gives a zero block; a file shorter than the block keeps only the
// unit and the drying time it held. The drying time is always 10 to 120 (else 30).
void LoadEnvironment(const std::filesystem::path& path, int32_t settingsUnit, ENV_SET& env,
                     EnvironmentCopies& copies);
// The same from the file's bytes (null when there is no file); only the first
// kEnvSetSize bytes count.
void LoadEnvironmentBytes(const uint8_t* stored, size_t size, int32_t settingsUnit, ENV_SET& env,
                          EnvironmentCopies& copies);

// Saves the block under the file's lock, replacing the file whole. lastSaved is
// the block as this instance loaded it or last saved it: only the parts of env
// that differ from it (each part is what one dialog or panel sets together) go
// over the block the file holds now, so that a part another instance saved in
// the meantime is kept. A file that is not a whole block is replaced by env.
// 0, with lastSaved := env, or the errno of the failure; the file is then as it was.
int SaveEnvironment(const std::filesystem::path& path, const ENV_SET& env, ENV_SET& lastSaved);

// The environment dialog on the block's unit and drying time; the working copies
// keep their values until the next start.
void OnEnvironment(ENV_SET& env, WorkflowUi& ui);

}  // namespace workflow
