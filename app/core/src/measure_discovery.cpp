// Measuring plug-in discovery: which libraries of PlugIns/Spectrophotometer serve
// a printer model, and which of the model's base media each of them can measure.
// Every exchange loads the library, opens (operation 1) and closes (operation 5)
// its device, and frees the library again.

#include "app/core/measure_discovery.h"

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "app/core/calib_app.h"
#include "plugin_folders.h"

namespace {

// One measuring plug-in library, loaded for one exchange.
class MeasuringLibrary {
public:
    // Loads <folder>/<fileName> while <folder>/<fileName without extension> is the
    // current directory, and finds XCREntry.
    bool Load(const std::filesystem::path& folder, const std::string& fileName) {
        // The name is checked before it is joined to the folder, so that it cannot lead to another
        // place.
        if (!plugin_folders::IsPlainName(fileName)) return false;
        if (!plugin_folders::LoadInFolder(module_, folder / fileName,
                                          folder / plugin_folders::BaseName(fileName)))
            return false;
        entry_ = module_.Function<XCREntryFn>(kXcrEntryName);
        return entry_ != nullptr;
    }
    // Needs a Load that returned true, since entry_ is called without a test. The library reports
    // its result through the pointer, not as a return value.
    int32_t Call(uint32_t operation, XCR_PARAM& block) const {
        int32_t result = 0;
        entry_(operation, &block, &result);
        return result;
    }

private:
    // Keeps the library loaded for as long as this object lives, which is why each exchange has an
    // object of its own.
    platform::Module module_;
    XCREntryFn entry_ = nullptr;
};

// A block for a discovery call: cleared, with the block size, the error callback
// and the driver name. False when the driver name does not fit its field.
bool PrepareBlock(XCR_PARAM& block, const char* driverName) {
    // Clearing also supplies the terminating zero of the driver name, because the copy below
    // leaves it out. That is why a name that fills the whole field is refused.
    block = XCR_PARAM{};
    if (driverName == nullptr || std::strlen(driverName) >= sizeof block.printerModel) return false;
    block.blockSize = kXcrBlockSize;
    block.hostCallback = &MeasureErrorCallback;
    std::memcpy(block.printerModel, driverName, std::strlen(driverName));
    return true;
}

// The libraries of the plug-in folder, in name order.
std::vector<std::string> LibraryNames(const std::filesystem::path& folder) {
    // The error code replaces exceptions: a folder that is absent or unreadable gives an empty
    // list.
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() == ".so" && it->is_regular_file(error))
            names.push_back(it->path().filename());
    }
    // Directory order is unspecified. Sorting keeps the device indexes, which follow this order,
    // the same from scan to scan.
    std::sort(names.begin(), names.end());
    return names;
}

// A field filled to its last byte has no terminating zero, so the length is limited to the field
// size.
std::string Field(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

}  // namespace

// The library calls this without a context, hence Current(). The message appears only for code 1
// with a record and a living application object. The answer is 0 when it was shown and 1
// otherwise.
void MeasureErrorCallback(int32_t code, MEASURE_ERROR_INFO* record, int32_t* answer) {
    CCalibApp* app = CCalibApp::Current();
    const bool show = code == 1 && record != nullptr && app != nullptr;
    if (show) {
        app->ShowMeasureError(record->errorCode, static_cast<uint32_t>(record->detail),
                              static_cast<QWidget*>(record->owner));
    }
    if (answer != nullptr) *answer = show ? 0 : 1;
}

// Scans the plug-in folder only while the model has no devices, and otherwise uses the stored
// ones. Names are appended to list, whose earlier contents stay.
void CCalibApp::FindMeasuringDevices(const char* driverName, std::vector<std::string>& list) {
    const uint16_t model = GetModelIndex(driverName);
    std::vector<models::DEVICE_INFO>& devices = modelTable().Model(model).devices;
    if (devices.empty()) {
        std::string appDir;
        GetAppDir(appDir);
        const std::filesystem::path folder = plugin_folders::MeasureFolder(appDir);
        std::vector<models::DEVICE_INFO> found;
        for (const std::string& fileName : LibraryNames(folder)) {
            MeasuringLibrary library;
            XCR_PARAM block;
            // A driver name too long for the block cannot be asked about.
            if (!PrepareBlock(block, driverName) || !library.Load(folder, fileName)) continue;
            const int32_t result = library.Call(kXcrOpen, block);
            // Closes even after a failed open; the result of the open was kept above and is judged
            // afterwards.
            library.Call(kXcrClose, block);
            // PrepareBlock does not set the magic, so this tests what the library wrote itself.
            if (result != kXcrSuccess || block.magic != kXcrMagic || block.blockSize != kXcrBlockSize)
                continue;
            // The last member, the supported media, starts unset, which tells LoadDeviceMedia that
            // the device has not been asked yet.
            found.push_back(
                {Field(block.deviceName, sizeof block.deviceName), fileName, block.deviceKind, {}});
        }
        // Without a device the next call scans again.
        devices = std::move(found);
    }
    for (const models::DEVICE_INFO& device : devices) list.push_back(device.name);
}

// Makes one entry for each medium that is its own base medium. Entries and ids must stay in step,
// because SetDeviceMedia pairs them by position. The entries are cleared here but ids is only
// appended to, so the caller passes it empty.
Bool16 CCalibApp::BuildHostMediaList(HostMediaList& host, std::vector<std::string>& ids,
                                     uint16_t model) const {
    const models::MODEL_INFO& info = modelTable().Model(model);
    try {
        host.entries.clear();
        for (const models::MEDIA_INFO& media : info.media) {
            if (media.mediaId != media.baseMediaId) continue;
            // A medium without modes is compared with the values of a default MODE_INFO.
            const models::MODE_INFO first = media.modes.empty() ? models::MODE_INFO{} : media.modes.front();
            HOST_MEDIA_ENTRY entry{};
            for (const models::CALIB_INDEX& index : info.calibIndexes) {
                if (index.mediaId == media.mediaId && index.horizontalResolution == first.value1 &&
                    index.verticalResolution == first.value2 && index.modeValue3 == first.value3) {
                    // Id 42 becomes "000042". snprintf returns the full length, and asking for
                    // less than the field size keeps room for the terminating zero of the cleared
                    // entry.
                    char text[16];
                    // An id too long for the field stays an empty entry rather than a cut one.
                    if (std::snprintf(text, sizeof text, "%06d", index.id) <
                        static_cast<int>(sizeof entry.calibIndex))
                        std::memcpy(entry.calibIndex, text, std::strlen(text));
                    break;
                }
            }
            // Added even when no calibration index matched, since the library is to judge that
            // medium too.
            host.entries.push_back(entry);
            ids.push_back(std::to_string(media.mediaId));
        }
    } catch (const std::bad_alloc&) {
        return kFalse;
    }
    return kTrue;
}

// Turns the library's answers into media ids, taking only entries marked exactly 1. The list is
// built apart and moved in at the end, so running out of memory leaves the device unchanged.
Bool16 CCalibApp::SetDeviceMedia(const HostMediaList& host, const std::vector<std::string>& ids,
                                 uint16_t model, uint16_t device) {
    std::vector<models::DEVICE_INFO>& devices = modelTable().Model(model).devices;
    if (device >= devices.size()) return kFalse;
    std::vector<uint16_t> supported;
    try {
        for (size_t i = 0; i < host.entries.size() && i < ids.size(); ++i) {
            if (host.entries[i].supported == 1)
                supported.push_back(static_cast<uint16_t>(std::atoi(ids[i].c_str())));
        }
    } catch (const std::bad_alloc&) {
        return kFalse;
    }
    // An empty list also counts as an answer, so the device is not asked again.
    devices[device].supportedMedia = std::move(supported);
    return kTrue;
}

// Asks a device once and keeps its answer. A failure stores nothing, so the next call tries again.
Bool16 CCalibApp::LoadDeviceMedia(const char* driverName, uint16_t model, uint16_t device) {
    const std::vector<models::DEVICE_INFO>& devices = modelTable().Model(model).devices;
    if (device >= devices.size()) return kFalse;
    if (devices[device].supportedMedia) return kTrue;

    HostMediaList host;
    std::vector<std::string> ids;
    if (BuildHostMediaList(host, ids, model) == kFalse) return kFalse;
    std::string appDir;
    GetAppDir(appDir);
    MeasuringLibrary library;
    XCR_PARAM block;
    if (!PrepareBlock(block, driverName) ||
        !library.Load(plugin_folders::MeasureFolder(appDir), devices[device].dllName)) {
        return kFalse;
    }
    // The library works on host's own entries through this pointer, so host has to outlive both
    // calls and is read afterwards.
    block.hostMediaList = host.Block();
    const int32_t result = library.Call(kXcrOpen, block);
    library.Call(kXcrClose, block);
    if (result != kXcrSuccess) return kFalse;
    return SetDeviceMedia(host, ids, model, device);
}

// Appends "id,name" for the media that the device can measure, such as "12,Film". The device must
// already be in the model table, as FindMeasuringDevices enters it; its media are loaded here if
// needed.
Bool16 CCalibApp::GetMediaList(const char* driverName, const char* deviceName, int16_t blackInk,
                               std::vector<std::string>& list) {
    const uint16_t model = GetModelIndex(driverName);
    const uint16_t device = GetDeviceIndex(driverName, deviceName);
    if (LoadDeviceMedia(driverName, model, device) == kFalse) return kFalse;
    // -1 switches the black ink filter off for models with this property.
    if (HasBkInkChange(model) != kFalse) blackInk = -1;
    for (const models::MEDIA_INFO& media : modelTable().Model(model).media) {
        // Only the values 0 and 1 tie a medium to one ink. With blackInk 1 a medium of 0 is
        // skipped, while one of 2 passes.
        if (blackInk != -1 && (media.blackInkSupport == 0 || media.blackInkSupport == 1) &&
            media.blackInkSupport != blackInk) {
            continue;
        }
        // A mask of 0 means that no paper source is known to accept the medium.
        if (media.paperSourceMask == 0 || IsDeviceMedia(model, device, media.mediaId) == kFalse) continue;
        if (!media.name || media.name->empty()) continue;
        list.push_back(std::to_string(media.mediaId) + "," + *media.name);
    }
    return kTrue;
}

Bool16 CCalibApp::IsDeviceMedia(uint16_t model, uint16_t device, uint16_t mediaId) const {
    return modelTable().IsDeviceMedia(model, device, mediaId);
}

uint16_t CCalibApp::GetDeviceIndex(const char* driverName, const char* deviceName) const {
    return modelTable().GetDeviceIndex(driverName, deviceName);
}

int16_t CCalibApp::GetDeviceKind(uint16_t model, const char* deviceName) const {
    return modelTable().GetDeviceKind(model, deviceName);
}

void CCalibApp::GetDeviceDllName(std::string& out, uint16_t model, const char* deviceName) const {
    out = modelTable().GetDeviceDllName(model, deviceName);
}
