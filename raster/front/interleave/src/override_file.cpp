// The override file of the mode-1 pass table: whitespace-separated decimal integers (LF or CR LF line ends).

#include "override_file.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "svout/weave_tables.h"

namespace svout_detail {

namespace {

// The file holds fewer than a thousand numbers; a file far larger than that is no override file.
constexpr size_t kMaxFileBytes = 1 << 20;

class IntReader {
public:
    explicit IntReader(std::string text) : text_(std::move(text)), pos_(text_.c_str()) {}

    // Reads the next integer; false when there is none or it is not a whole number in range.
    bool next(int32_t& value) {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(pos_, &end, 10);
        if (end == pos_ || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
        if (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end))) return false;
        pos_ = end;
        value = static_cast<int32_t>(v);
        return true;
    }

    // Reads `count` integers into `values`; the count must lie in 0..limit.
    bool next(int32_t* values, int count, int limit) {
        if (count < 0 || count > limit) return false;
        for (int i = 0; i < count; ++i)
            if (!next(values[i])) return false;
        return true;
    }

private:
    std::string text_;
    const char* pos_;
};

bool parse(IntReader& in, SvPassTable1& tbl) {
    SvCycleColumns& c = tbl.c;
    if (!in.next(c.rows) || !in.next(c.nozzle_res)) return false;
    if (!in.next(c.cycle, 2, 2) || !in.next(c.first_emit, 2, 2)) return false;
    for (int t = 0; t < 2; ++t) {
        const int n = c.cycle[t];
        int32_t pairs[128];
        if (!in.next(c.feed[t], n, 64) || !in.next(c.blank[t], n, 64) || !in.next(c.first_line[t], n, 64) ||
            !in.next(c.unread[t], n, 64) || !in.next(pairs, 2 * n, 128) || !in.next(tbl.phase[t], n, 64))
            return false;
        for (int j = 0; j < n; ++j) {
            tbl.region[t][j][0] = pairs[2 * j];
            tbl.region[t][j][1] = pairs[2 * j + 1];
        }
    }
    for (int t = 0; t < 2; ++t)
        if (!in.next(tbl.row_phase[t], c.rows, 96)) return false;
    return in.next(tbl.appended);
}

}  // namespace

int svout_load_ov1() {
    std::vector<uint8_t> bytes;
    const int error = platform::ReadWholeFile("svout.ov1", bytes, kMaxFileBytes);
    if (error == ENOENT) return 1;
    if (error != 0) return 0;

    IntReader in(std::string(bytes.begin(), bytes.end()));
    SvPassTable1 table = svout_active_table1();
    if (!parse(in, table)) return 0;
    svout_active_table1() = table;
    svout_mark_table_complete(1, 0);
    svout_mark_table_complete(1, 1);
    return 1;
}

}  // namespace svout_detail
