// The override file of the mode-1 pass table: whitespace-separated decimal integers (LF or CR LF line ends).

#include "override_file.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "svout/weave_tables.h"

namespace svout_detail {

namespace {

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

bool read_file(FILE* file, std::string& text) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    return std::ferror(file) == 0;
}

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
    FILE* file = std::fopen("svout.ov1", "rb");
    if (file == nullptr) return 1;
    std::string text;
    const bool read = read_file(file, text);
    std::fclose(file);
    if (!read) return 0;

    IntReader in(std::move(text));
    SvPassTable1 table = svout_active_table1();
    if (!parse(in, table)) return 0;
    svout_active_table1() = table;
    svout_mark_table_complete(1, 0);
    svout_mark_table_complete(1, 1);
    return 1;
}

}  // namespace svout_detail
