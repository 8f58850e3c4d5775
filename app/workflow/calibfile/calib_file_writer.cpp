// Writing a calibration list entry into its file.

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "calibfile/file_handle.h"
#include "common/files.h"
#include "common/strings.h"
#include "platform/atomic_file.h"
#include "workflow/calibfile/calib_file_io.h"
#include "workflow/host/plain_name.h"
#include "workflow/host/workflow_ui.h"

namespace workflow {
namespace {

inline constexpr int kMaxCalibFileNumber = 99999;

// Holds the main window's file-busy flag at 1 while a file is being written.
class BusyFlag {
public:
    explicit BusyFlag(std::atomic<int16_t>* flag) : flag_(flag) {
        if (flag_ != nullptr) flag_->store(1);
    }
    ~BusyFlag() {
        if (flag_ != nullptr) flag_->store(0);
    }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    std::atomic<int16_t>* flag_;
};

// Tells the caller where and why a write failed; false, for the caller to return.
bool Failed(const CalibFileTarget& target, const std::filesystem::path& where, int error) {
    if (target.failure != nullptr) *target.failure = {where, error != 0 ? error : EIO};
    return false;
}

// The folder and name of a new file for the entry; false (and text 712 when every
// name is taken) when none can be made.
bool ChooseNewPath(const CALIB_INFO& info, const CalibFileTarget& target, std::string& path) {
    // The driver name and the serial number each become one folder name.
    if (!IsPlainName(info.driverName) || !IsPlainName(info.serial)) return Failed(target, target.dataFolder, EINVAL);
    const std::filesystem::path folder = target.dataFolder / "Data" / info.driverName / info.serial;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return Failed(target, folder, error.value());
    const std::optional<std::filesystem::path> name = FindFreeCalibFileName(folder);
    if (!name) {
        if (target.ui != nullptr) target.ui->ShowError(kTextNoFreeFileName);
        return Failed(target, folder, EEXIST);
    }
    path = name->string();
    return path.size() < kMaxPath || Failed(target, folder, ENAMETOOLONG);
}

// Rewrites the information block of an existing file in place: a fixed-size field
// update. A file that has disappeared is made again, whole, holding the block alone.
bool WriteBlockInPlace(const std::filesystem::path& path, const CALIB_INFO& info) {
    uint8_t block[kCalibInfoSize];
    EncodeCalibInfo(info, block);
    for (int attempt = 0; attempt < 2; ++attempt) {
        FileHandle file(path.c_str(), O_RDWR);
        if (file.ok()) return file.WriteAt(block, sizeof block, kCalibHeaderSize) && file.Close();
        if (errno != ENOENT) return false;
        const std::vector<uint8_t> bytes = EncodeCalibFile(nullptr, info, nullptr, nullptr);
        const int error =
            platform::WriteFileAtomically(path, bytes.data(), bytes.size(), platform::WriteMode::kCreateNew);
        // A writer that does not take the lock may have made it meanwhile.
        if (error != EEXIST) return error == 0;
    }
    return false;
}

}  // namespace

std::optional<std::filesystem::path> FindFreeCalibFileName(const std::filesystem::path& folder) {
    for (int number = 0; number <= kMaxCalibFileNumber; ++number) {
        char name[16];
        SPrintfS(name, sizeof name, "dat%05d.clb", number);
        const std::filesystem::path path = folder / name;
        if (!IsFileExist(path.c_str())) return path;
    }
    return std::nullopt;
}

int WriteNewCalibFile(std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path folder = path.parent_path();
    // Each refusal means another name was taken; the names are finite.
    for (int attempt = 0; attempt <= kMaxCalibFileNumber; ++attempt) {
        const int error =
            platform::WriteFileAtomically(path, bytes.data(), bytes.size(), platform::WriteMode::kCreateNew);
        if (error != EEXIST) return error;
        const std::optional<std::filesystem::path> next = FindFreeCalibFileName(folder);
        if (!next) return EEXIST;
        path = *next;
    }
    return EEXIST;
}

Bool16 WriteCalibrationFile(Bool16 create, LIST_DATA* entry, const CALIB_LUT_HEADER* header,
                            const double* measured, const uint16_t* tables, const CalibFileTarget& target) {
    if (entry == nullptr) return kFalse;
    const int given = (header != nullptr) + (measured != nullptr) + (tables != nullptr);
    if (given != 0 && given != 3) return kFalse;
    if (header != nullptr && header->channelCount > kCalibMaxTables) return kFalse;

    LIST_DATA copy = *entry;
    const bool newName = copy.path[0] == '\0';
    if (!newName) {
        const std::filesystem::path folder = std::filesystem::path(copy.path).parent_path();
        std::error_code error;
        if (!folder.empty()) std::filesystem::create_directories(folder, error);
    } else {
        std::string path;
        if (!ChooseNewPath(copy.info, target, path)) return kFalse;
        StrCpyS(copy.path, sizeof copy.path, path.c_str());
        StrCpyS(entry->path, sizeof entry->path, path.c_str());
    }

    BusyFlag busy(target.fileBusy);
    PrepareCalibInfoForWriting(copy.info);
    const bool whole = header != nullptr || create;

    if (newName) {
        std::filesystem::path path = copy.path;
        const int error = WriteNewCalibFile(path, EncodeCalibFile(header, copy.info, measured, tables));
        StrCpyS(entry->path, sizeof entry->path, path.c_str());
        if (error == EEXIST && target.ui != nullptr) target.ui->ShowError(kTextNoFreeFileName);
        if (error != 0) Failed(target, path.parent_path(), error);
        return error == 0 ? kTrue : kFalse;
    }

    platform::FileLock lock(copy.path);
    const std::filesystem::path folder = std::filesystem::path(copy.path).parent_path();
    if (!lock.held()) {
        Failed(target, folder, lock.error());
        return kFalse;
    }
    if (!whole) return WriteBlockInPlace(copy.path, copy.info) || Failed(target, copy.path, errno) ? kTrue : kFalse;
    const std::vector<uint8_t> bytes = EncodeCalibFile(header, copy.info, measured, tables);
    const int error = platform::WriteFileAtomically(copy.path, bytes.data(), bytes.size());
    return error == 0 || Failed(target, folder, error) ? kTrue : kFalse;
}

}  // namespace workflow
