#pragma once
// One instance of the driver's settings libraries: the printer it was identified for, that printer's
// settings, the setting chosen last (a paper source) and the driver's function table. The information
// entries (QEL_), the driver-settings entries (OXDM_) and the SDK's classes are thin fronts over it.

#include <cstdint>
#include <string>

#include "devices/qel/driver_settings.h"
#include "infosdk/qel_types.h"

namespace qel {

// Results beyond the shared ones of qel_types.h.
inline constexpr int32_t kQelBadValue = 87;   // an item, kind, id or value the driver does not offer
inline constexpr int32_t kQelMoreData = 234;  // the caller's buffer is too small; the size needed is set

class DriverInstance {
public:
    DriverInstance(int32_t version, const char* libraryName);
    DriverInstance(const DriverInstance&) = delete;
    DriverInstance& operator=(const DriverInstance&) = delete;

    // Reads the printer's settings: kQelSuccess, or kQelNotSupported (the settings are then empty).
    int32_t Open(const char* printerName);
    // Open, then fills the type record: its identity text and the function table.
    int32_t Identify(QEL_PRINTERTYPE* type, const char* printerName, bool preset);

    int32_t SetToDriver() const { return opened_ ? kQelSuccess : kQelNotSupported; }
    int32_t GetDevMode(DEVMODEA* devMode, int32_t* size) const;
    int32_t SetDevMode(const DEVMODEA* devMode) const {
        return devMode == nullptr ? kQelBadValue : kQelSuccess;
    }
    // There is no settings dialog here: the answer is that of a cancelled one, and nothing changes.
    int32_t PrintDialog(int* answer) const;
    // This driver keeps no presets.
    int32_t NoPreset() const { return kQelBadValue; }
    int32_t GetPrintingInfo(QEL_PRINTINGINF* info) const;
    // The paper source that later ranges are for: kQelBadValue for one the driver does not have.
    int32_t SelectPaperSource(int32_t id);
    int32_t selectedPaperSource() const { return selected_; }
    // The item record of the setting chosen last.
    int32_t GetData(QEL_DATAINF* item) const;
    int32_t GetRange(QEL_RANGEINF* range);
    // The name of media (kQelTextMedia) or a paper source (kQelTextPaperSource); null when there is none.
    const std::string* FindText(int32_t kind, int32_t id) const;
    // The same into a 256-byte buffer (emptied when there is no such text).
    int32_t GetString(char* text, int32_t kind, int32_t id) const;
    // The media ids the selected paper source allows (none before a paper source is chosen).
    const std::vector<uint16_t>& AllowedMedia() const;
    uint8_t DriverCodeValue() const { return settings_.DriverCodeValue(); }
    bool opened() const { return opened_; }

    // Driver function table entries; the context is the instance.
    static int32_t TablePath(char** text, void* context, int32_t what, int32_t form);
    static int32_t TableRange(int32_t function, void* header, void** entries, void* context);
    static int32_t TableQuery(int32_t what, int32_t function, int32_t a3, int32_t a4, int32_t valueSize,
                              void* value, void* context);

private:
    // Fills the range header and entries: every media of the driver, flagged when the selected paper
    // source allows it, then the allowed ids the driver has no name for.
    void BuildRange(QEL_RANGEHEADER& header, QEL_RANGEENTRY (&entries)[kQelRangeEntries]) const;

    int32_t version_;
    std::string libraryName_;
    std::string printerName_;
    bool opened_ = false;
    DriverSettings settings_;
    int32_t selected_ = -1;
    QEL_FUNCTIONTABLE table_{};
    std::string xbapiPath_;
    QEL_RANGEHEADER tableHeader_{};
    QEL_RANGEENTRY tableEntries_[kQelRangeEntries]{};
};

// Live instances, so that a handle passed back by a caller is checked before it is used.
DriverInstance* NewInstance(int32_t version, const char* libraryName);
void DeleteInstance(void* handle);
DriverInstance* LiveInstance(void* handle);

}  // namespace qel
