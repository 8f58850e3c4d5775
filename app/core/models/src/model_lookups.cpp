// Lookups in the model table by model index.

#include <cstring>
#include <string>

#include "common/strings.h"
#include "models/model_table.h"

namespace models {
namespace {

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // The second search cannot fail, as a non-blank character was already found. For "  ab " first
    // is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A comma is added only once some text is there. An empty part further on keeps its place, as in
// "7,,1,3", but an empty first part leaves no comma behind.
std::string Joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ',';
        text += part;
    }
    return text;
}

using std::to_string;

}  // namespace

// An index beyond the table gives a shared empty record, so the getters built on this need no
// range check of their own. It is static because callers hold a reference to it.
const MODEL_INFO& CModelTable::Model(uint16_t model) const {
    static const MODEL_INFO kEmpty;
    return model < models_.size() ? models_[model] : kEmpty;
}

MODEL_INFO& CModelTable::Model(uint16_t model) {
    if (model < models_.size()) return models_[model];
    // Writes through an index beyond the table go nowhere.
    thread_local MODEL_INFO scratch;
    // Reset on each such call, so values written through an earlier bad index do not show up in a
    // later read. Being thread_local, the record is not shared between threads.
    scratch = MODEL_INFO{};
    return scratch;
}

// Compares with ==, so the name must match exactly, whereas GetModelIndex compares through
// StrICmp.
Bool16 CModelTable::IsSupportedDriver(const char* driverName) const {
    if (driverName == nullptr || driverName[0] == '\0') return kFalse;
    for (const MODEL_INFO& info : models_) {
        if (info.driverName == driverName) return kTrue;
    }
    return kFalse;
}

// The result 0 means either the first model or no match, so it cannot be used to tell whether a
// driver is known.
uint16_t CModelTable::GetModelIndex(const char* driverName) const {
    if (driverName == nullptr) return 0;
    for (size_t i = 0; i < models_.size(); ++i) {
        if (StrICmp(models_[i].driverName.c_str(), driverName) == 0) return static_cast<uint16_t>(i);
    }
    return 0;
}

// Flag n sets bit n whatever its non-zero value: flags 1, 0, 1 at the start give 1 + 4 = 5. The
// shift needs the flag count to stay within 32.
uint32_t CModelTable::GetFunctionBits(uint16_t model) const {
    uint32_t bits = 0;
    const auto& flags = Model(model).functionFlags;
    for (size_t n = 0; n < flags.size(); ++n) {
        if (flags[n] != 0) bits |= 1u << n;
    }
    return bits;
}

// The size in the parameter is not checked by the language: the caller must provide room for
// kInkCodeCount values. The copy also relies on the codes being stored as int32_t.
void CModelTable::GetInkCodes(uint16_t model, int32_t out[kInkCodeCount]) const {
    const auto& codes = Model(model).inkCodes;
    std::memcpy(out, codes.data(), sizeof(int32_t) * kInkCodeCount);
}

// The stored 16-bit limits are cut to their low byte, so only values from 0 to 255 come out
// unchanged.
void CModelTable::GetHeadCleaningInkLimits(uint16_t model, uint8_t& first, uint8_t& second) const {
    first = static_cast<uint8_t>(Model(model).headCleaningInkLimits[0]);
    second = static_cast<uint8_t>(Model(model).headCleaningInkLimits[1]);
}

void CModelTable::GetNozzleCheckInkLimits(uint16_t model, uint8_t& first, uint8_t& second) const {
    first = static_cast<uint8_t>(Model(model).nozzleCheckInkLimits[0]);
    second = static_cast<uint8_t>(Model(model).nozzleCheckInkLimits[1]);
}

// The text is fetched anew on each call, so it follows what getText_ returns at that moment.
std::string CModelTable::GetDriverUtilityTabName(uint16_t model) const {
    return Trimmed(Text(Model(model).driverUtilityTabTextId));
}

// value1, value2 and value3 are those of a MODE_INFO, and all five columns must agree. The first
// match wins; 0 means none, which GetModeList relies on to drop a mode.
int32_t CModelTable::FindCalibIndex(uint16_t model, uint16_t mediaId, int16_t value1, int16_t value2,
                                    int16_t value3, int16_t blackInk) const {
    for (const CALIB_INDEX& entry : Model(model).calibIndexes) {
        if (entry.mediaId == mediaId && entry.horizontalResolution == value1 &&
            entry.verticalResolution == value2 && entry.modeValue3 == value3 && entry.blackInk == blackInk) {
            return entry.id;
        }
    }
    return 0;
}

Bool16 CModelTable::GetCalibIndex(uint16_t model, int32_t id, CALIB_INDEX& out, bool paperSourceOnly) const {
    for (const CALIB_INDEX& entry : Model(model).calibIndexes) {
        if (entry.id != id) continue;
        // Goes on searching instead of giving up, since a later entry with the same id may belong
        // to a media that has paper sources. When nothing passes, out is left untouched.
        if (paperSourceOnly && GetMediaPaperSources(model, entry.mediaId) == 0) continue;
        out = entry;
        return kTrue;
    }
    return kFalse;
}

std::vector<int32_t> CModelTable::GetCalibIndexIds(uint16_t model) const {
    std::vector<int32_t> ids;
    for (const CALIB_INDEX& entry : Model(model).calibIndexes) ids.push_back(entry.id);
    return ids;
}

uint16_t CModelTable::GetCalibIndexCount(uint16_t model) const {
    return static_cast<uint16_t>(Model(model).calibIndexes.size());
}

// Only one step is followed: appliedId is returned as it is, not looked up again. 0 means that the
// id has no entry.
int32_t CModelTable::GetApplyCalibIndex(uint16_t model, int32_t id) const {
    for (const APPLY_CALIB_INDEX& entry : Model(model).applyCalibIndexes) {
        if (entry.id == id) return entry.appliedId;
    }
    return 0;
}

// The pointer leads into the table itself and becomes invalid when LoadModelTable runs again. If a
// media id occurs twice, the first one is found.
const MEDIA_INFO* CModelTable::FindMedia(uint16_t model, uint16_t mediaId) const {
    for (const MEDIA_INFO& media : Model(model).media) {
        if (media.mediaId == mediaId) return &media;
    }
    return nullptr;
}

uint16_t CModelTable::GetDriverMediaId(uint16_t model, uint16_t mediaId, int16_t paperSourceId) const {
    // An unknown paper source is not an error: the flag stays 0 and driverMediaId0 is used. Only
    // an unknown media gives 0.
    int16_t columnFlag = 0;
    for (const PAPER_SOURCE_INFO& source : Model(model).paperSources) {
        if (source.id == paperSourceId) {
            columnFlag = source.columnFlag;
            break;
        }
    }
    const MEDIA_INFO* media = FindMedia(model, mediaId);
    if (media == nullptr) return 0;
    return columnFlag != 0 ? media->driverMediaId1 : media->driverMediaId0;
}

// Support 0 sets bit 0 and support 1 sets bit 1, so a model with both kinds of media gives 3. A
// media with support 2 sets no bit but still counts as support, so a model with only such media
// gives 0. 0xFFFF is returned when no media has a value from 0 to 2.
uint16_t CModelTable::GetMediaBlackInkMask(uint16_t model) const {
    if (HasBkInkChange(model)) return 0;
    bool anySupport = false;
    uint16_t mask = 0;
    for (const MEDIA_INFO& media : Model(model).media) {
        if (media.blackInkSupport == 0) mask |= 1;
        if (media.blackInkSupport == 1) mask |= 2;
        anySupport |= media.blackInkSupport >= 0 && media.blackInkSupport <= 2;
    }
    return anySupport ? mask : 0xFFFF;
}

uint16_t CModelTable::GetMediaPaperSources(uint16_t model, uint16_t mediaId) const {
    const MEDIA_INFO* media = FindMedia(model, mediaId);
    return media != nullptr ? media->paperSourceMask : 0;
}

uint16_t CModelTable::GetBaseMediaId(uint16_t model, uint16_t mediaId) const {
    const MEDIA_INFO* media = FindMedia(model, mediaId);
    return media != nullptr ? media->baseMediaId : 0;
}

void CModelTable::GetCorrectThresholds(uint16_t model, uint16_t mediaId, double out[4]) const {
    const MEDIA_INFO* media = FindMedia(model, mediaId);
    // For an unknown media the array is not written, so the caller should fill it beforehand.
    if (media == nullptr) return;
    // The cast undoes the signed 16-bit storage of the loader: a threshold of 40000 is held as
    // -25536 and comes out as 40000 again.
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint16_t>(media->correctThresholds[i]);
}

double CModelTable::GetPaperDiffColor(uint16_t model, uint16_t mediaId, int16_t flag) const {
    const MEDIA_INFO* media = FindMedia(model, mediaId);
    return flag == 1 && media != nullptr ? media->paperDiffColor : 0.0;
}

std::string CModelTable::GetMediaName(uint16_t model, uint16_t mediaId) const {
    const MEDIA_INFO* media = FindMedia(model, mediaId);
    return media != nullptr ? media->name.value_or(std::string()) : std::string();
}

std::string CModelTable::GetModeName(uint16_t model, uint16_t mediaId, int16_t value1, int16_t value2,
                                     int16_t value3) const {
    // Unlike FindMedia this does not stop at the first media with the id, so a mode listed under a
    // second one is found too.
    for (const MEDIA_INFO& media : Model(model).media) {
        if (media.mediaId != mediaId) continue;
        for (const MODE_INFO& mode : media.modes) {
            if (mode.value1 == value1 && mode.value2 == value2 && mode.value3 == value3)
                return Text(mode.textId);
        }
    }
    return {};
}

// Adds to the list without clearing it. Only modes with a calibration index for this black ink are
// included, as "name,value1,value2,value3".
void CModelTable::GetModeList(uint16_t model, uint16_t mediaId, int16_t blackInk,
                              std::vector<std::string>& list) const {
    for (const MEDIA_INFO& media : Model(model).media) {
        if (media.mediaId != mediaId) continue;
        for (const MODE_INFO& mode : media.modes) {
            if (FindCalibIndex(model, media.mediaId, mode.value1, mode.value2, mode.value3, blackInk) == 0)
                continue;
            list.push_back(
                Joined({mode.name, to_string(mode.value1), to_string(mode.value2), to_string(mode.value3)}));
        }
    }
}

void CModelTable::GetBaseMediaModes(uint16_t model, std::vector<std::string>& list) const {
    for (const MEDIA_INFO& media : Model(model).media) {
        // A base media is one that names itself as its base. Media 12 with base 12 and a first
        // mode of 600, 600, 1 gives "12,600,600,1".
        if (media.mediaId != media.baseMediaId) continue;
        // A base media without modes matches no calibration index.
        const MODE_INFO first = media.modes.empty() ? MODE_INFO{} : media.modes.front();
        list.push_back(Joined({to_string(media.mediaId), to_string(first.value1), to_string(first.value2),
                               to_string(first.value3)}));
    }
}

void CModelTable::GetPaperSourceList(uint16_t model, std::vector<std::string>& list) const {
    for (const PAPER_SOURCE_INFO& source : Model(model).paperSources) {
        // A source without a name leaves an empty field, so columnFlag and paperCode stay in third
        // and fourth place.
        list.push_back(Joined({to_string(source.id), source.name.value_or(std::string()),
                               to_string(source.columnFlag), to_string(source.paperCode)}));
    }
}

void CModelTable::GetBlackInkList(uint16_t model, uint16_t mediaId, std::vector<std::string>& list) const {
    const std::string ink0 = Joined({"0", Text(kTextBlackInk0)});
    const std::string ink1 = Joined({"1", Text(kTextBlackInk1)});
    for (const MEDIA_INFO& media : Model(model).media) {
        if (media.mediaId != mediaId) continue;
        switch (media.blackInkSupport) {
            case 0:
                list.push_back(ink0);
                break;
            case 1:
                list.push_back(ink1);
                break;
            case 2:
                // With support 2 both inks are offered, and ink 1 comes first in the list.
                list.push_back(ink1);
                list.push_back(ink0);
                break;
            default:
                break;
        }
    }
}

const DEVICE_INFO* CModelTable::FindDevice(uint16_t model, const char* deviceName) const {
    if (deviceName == nullptr) return nullptr;
    for (const DEVICE_INFO& device : Model(model).devices) {
        if (StrICmp(device.name.c_str(), deviceName) == 0) return &device;
    }
    return nullptr;
}

uint16_t CModelTable::GetDeviceIndex(const char* driverName, const char* deviceName) const {
    const uint16_t model = GetModelIndex(driverName);
    const auto& devices = Model(model).devices;
    const DEVICE_INFO* device = FindDevice(model, deviceName);
    // Subtracting the pointers is valid because FindDevice searched the same devices vector,
    // reached through the same model index. 0 stands for the first device and also for an unknown
    // one.
    return device != nullptr ? static_cast<uint16_t>(device - devices.data()) : 0;
}

int16_t CModelTable::GetDeviceKind(uint16_t model, const char* deviceName) const {
    const DEVICE_INFO* device = FindDevice(model, deviceName);
    return device != nullptr ? device->kind : 0;
}

std::string CModelTable::GetDeviceDllName(uint16_t model, const char* deviceName) const {
    const DEVICE_INFO* device = FindDevice(model, deviceName);
    return device != nullptr ? device->dllName : std::string();
}

Bool16 CModelTable::IsDeviceMedia(uint16_t model, uint16_t device, uint16_t mediaId) const {
    const auto& devices = Model(model).devices;
    if (device >= devices.size() || !devices[device].supportedMedia) return kFalse;
    // Devices list base media, so a media is judged by its base: with base 12, media 21 is
    // accepted by a device that lists 12.
    const uint16_t base = GetBaseMediaId(model, mediaId);
    for (uint16_t supported : *devices[device].supportedMedia) {
        if (supported == base) return kTrue;
    }
    return kFalse;
}

}  // namespace models
