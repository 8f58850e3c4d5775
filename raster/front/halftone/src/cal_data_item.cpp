/*
 * Keeps a calibration file's path and bytes; SetPath comes first, since Load reads whatever path
 * is stored.
 */
#include "cal_data_item.h"

#include <cstdio>
#include <fstream>
#include <iterator>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void CalDataItem::SetPath(const std::string& path) {
    path_ = path;
    // isSet() tells only that a path was given; data() stays empty until Load runs.
    set_ = true;
    data_.clear();
}

bool CalDataItem::Load(plugin::JobDataKind kind) {
    if (plugin::ReadJobDataFile(path_.c_str(), kind, &data_) == 0) return true;
    std::fprintf(stderr, "キャリブレーションデータ %s が読み込めません\n", path_.c_str());
    return false;
}
