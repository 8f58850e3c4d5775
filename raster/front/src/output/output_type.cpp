/*
 * Keeps a fixed table of channel layouts and a chosen index into it. Set tests a new index against
 * RowCount before storing it, so Channels and ChannelName can use index_ without a test. Row has
 * no such test: its caller must stay within 0 to RowCount() - 1.
 */
#include "output/output_type.h"

#include <iterator>

namespace {

// Ends with a row of 0 channels. Row 2 names black too but has three channels.
constexpr OutputTypeRow kRows[] = {
    {1, {"K"}},
    {4, {"C", "M", "Y", "K"}},
    {3, {"C", "M", "Y", "K"}},
    {6, {"C", "M", "Y", "K", "c", "m"}},
    {7, {"C", "M", "Y", "K", "c", "m", "d"}},
    {4, {"C", "M", "Y", "K"}},
    {7, {"C", "M", "Y", "K", "c", "m", "l"}},
    {7, {"C", "M", "Y", "K", "R", "V", "l"}},
    {6, {"C", "M", "Y", "K", "R", "V"}},
    {8, {"C", "M", "Y", "K", "c", "m", "lk", "ll"}},
    {8, {"C", "M", "Y", "Km", "R", "V", "l", "Kp"}},
    {0, {}},
};

}  // namespace

int OutputType::RowCount() {
    // Leaves out the closing row: 12 entries give 11, so Set accepts 0 to 10.
    return static_cast<int>(std::size(kRows)) - 1;
}

const OutputTypeRow& OutputType::Row(int index) {
    return kRows[index];
}

bool OutputType::Set(int index) {
    if (index < 0 || index >= RowCount()) return false;
    index_ = index;
    return true;
}

int OutputType::Channels() const {
    return kRows[index_].channels;
}

const char* OutputType::ChannelName(int n) const {
    return n >= 0 && n < 16 ? kRows[index_].names[n] : "";
}
