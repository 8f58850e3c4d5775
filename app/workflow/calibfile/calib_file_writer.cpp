// Writing a calibration list entry into its file.

#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "calibfile/file_handle.h"
#include "common/files.h"
#include "common/strings.h"
#include "workflow/calibfile/calib_file_io.h"
#include "workflow/host/plain_name.h"
#include "workflow/host/workflow_ui.h"

namespace workflow {
namespace {

inline constexpr int kMaxCalibFileNumber = 99999;

// Holds the main window's file-busy flag at 1 while a file is open.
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

// The folder and name of a new file for the entry; false (and text 712 when every
// name is taken) when none can be made.
bool ChooseNewPath(const CALIB_INFO& info, const CalibFileTarget& target, std::string& path) {
    // The driver name and the serial number each become one folder name.
    if (!IsPlainName(info.driverName) || !IsPlainName(info.serial)) return false;
    const std::filesystem::path folder = target.dataFolder / "Data" / info.driverName / info.serial;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return false;
    const std::optional<std::filesystem::path> name = FindFreeCalibFileName(folder);
    if (!name) {
        if (target.ui != nullptr) target.ui->ShowError(kTextNoFreeFileName);
        return false;
    }
    path = name->string();
    return path.size() < kMaxPath;
}

bool WriteWholeFile(FileHandle& file, const CALIB_LUT_HEADER& header, const CALIB_INFO& info,
                    const double* measured, const uint16_t* tables) {
    uint8_t head[kCalibHeadSize];
    EncodeCalibHeader(header, head);
    EncodeCalibInfo(info, head + kCalibHeaderSize);
    if (!file.WriteAt(head, sizeof head, 0)) return false;

    const size_t patches = info.patchCount > 0 ? static_cast<size_t>(info.patchCount) : 0;
    std::vector<uint8_t> data(patches * kCalibPatchBytes + header.channelCount * kCalibTableBytes);
    uint8_t* out = data.data();
    for (size_t i = 0; i < patches * 3; ++i, out += sizeof(double)) {
        uint64_t bits;
        std::memcpy(&bits, &measured[i], sizeof bits);
        for (int b = 0; b < 8; ++b) out[b] = static_cast<uint8_t>(bits >> (8 * b));
    }
    for (size_t i = 0; i < header.channelCount * kCalibTableEntries; ++i, out += 2) {
        out[0] = static_cast<uint8_t>(tables[i]);
        out[1] = static_cast<uint8_t>(tables[i] >> 8);
    }
    const off_t end = static_cast<off_t>(kCalibHeadSize + data.size());
    // A rewritten file must not keep the tail of a longer one.
    return file.WriteAt(data.data(), data.size(), kCalibHeadSize) && file.Truncate(end);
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

Bool16 WriteCalibrationFile(Bool16 create, LIST_DATA* entry, const CALIB_LUT_HEADER* header,
                            const double* measured, const uint16_t* tables, const CalibFileTarget& target) {
    if (entry == nullptr) return kFalse;
    const int given = (header != nullptr) + (measured != nullptr) + (tables != nullptr);
    if (given != 0 && given != 3) return kFalse;
    if (header != nullptr && header->channelCount > kCalibMaxTables) return kFalse;

    LIST_DATA copy = *entry;
    if (copy.path[0] != '\0') {
        const std::filesystem::path folder = std::filesystem::path(copy.path).parent_path();
        std::error_code error;
        if (!folder.empty()) std::filesystem::create_directories(folder, error);
    } else {
        std::string path;
        if (!ChooseNewPath(copy.info, target, path)) return kFalse;
        StrCpyS(copy.path, sizeof copy.path, path.c_str());
        StrCpyS(entry->path, sizeof entry->path, path.c_str());
    }

    FileHandle file(copy.path, O_RDWR | O_CREAT | (create ? O_TRUNC : 0));
    if (!file.ok()) return kFalse;
    BusyFlag busy(target.fileBusy);

    PrepareCalibInfoForWriting(copy.info);
    bool written;
    if (header != nullptr) {
        written = WriteWholeFile(file, *header, copy.info, measured, tables);
    } else {
        uint8_t block[kCalibInfoSize];
        EncodeCalibInfo(copy.info, block);
        written = file.WriteAt(block, sizeof block, kCalibHeaderSize);
    }
    file.Close();
    return written ? kTrue : kFalse;
}

}  // namespace workflow
