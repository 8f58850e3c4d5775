#pragma once
// A calibration-data file named by a keyword: its path and, once loaded, its bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/job_data_file.h"

class CalDataItem {
public:
    void SetPath(const std::string& path);
    // Reads the file as far as its kind's format reaches; false (with a message) when it cannot
    // be read.
    bool Load(plugin::JobDataKind kind);

    bool isSet() const { return set_; }
    const std::vector<uint8_t>& data() const { return data_; }
    size_t size() const { return data_.size(); }
    const std::string& path() const { return path_; }

private:
    bool set_ = false;
    std::vector<uint8_t> data_;
    std::string path_;
};

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);
