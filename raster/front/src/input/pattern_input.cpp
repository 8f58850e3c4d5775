/*
 * Parses a text description of a cell grid and renders it as image lines. getp reads the grid
 * size, then the scale and offset, then a mix of data lines and directives, and publishes the
 * result in g_pattern only when the load succeeds. Data lines fill the planes row by row, one
 * channel after another. PatInputCL then turns the planes into pixels through the precomputed
 * column and row ends. Parser, input object and accessors share the one g_pattern, so a second
 * load replaces the pattern under an earlier PatInputCL.
 */
#include "input/pattern_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "input/ink_limit.h"
#include "input/sources.h"

namespace {

std::unique_ptr<PatternState> g_pattern;

// The most cells a pattern may hold over all its planes; far beyond any test chart.
constexpr int64_t kMaxPatternBytes = 64 * 1024 * 1024;
// The duty plane comes on top of these, so a pattern has at most 17 planes.
constexpr int kMaxPatternChannels = 16;

// Blank-separated tokens of one line.
class Tokens {
public:
    // Keeps only the pointer, so the text must outlive the object.
    explicit Tokens(const char* text) : p_(text) {}
    // A returned token has at least one character, which TokenValue relies on; at the end of the
    // line the token keeps its old content.
    bool Next(std::string* token) {
        while (*p_ == ' ' || *p_ == '\t') ++p_;
        if (*p_ == '\0') return false;
        const char* start = p_;
        while (*p_ != '\0' && *p_ != ' ' && *p_ != '\t') ++p_;
        token->assign(start, p_);
        return true;
    }

private:
    const char* p_;
};

// Maps a name to its slot, ignoring case and anything after the second letter: "a" to "z" take 0
// to 25, "aa" to "zz" take 26 to 701. For example "ab" gives 26 + 0 * 26 + 1 = 27. The first
// character must be a letter.
int VariableIndex(const char* name) {
    const int first = std::tolower(static_cast<unsigned char>(name[0])) - 'a';
    if (std::isalpha(static_cast<unsigned char>(name[1]))) {
        return 26 + first * 26 + (std::tolower(static_cast<unsigned char>(name[1])) - 'a');
    }
    return first;
}

// A number starting with a digit, a variable name, or 0 for anything else.
double TokenValue(const PatternState& s, const std::string& token) {
    const unsigned char first = static_cast<unsigned char>(token[0]);
    if (std::isdigit(first)) return std::strtod(token.c_str(), nullptr);
    // ReadDataLine matches its keywords in upper case only, so "step" lands here as the variable
    // "st". A variable that was not set reads as 0.
    if (std::isalpha(first)) return s.variables[VariableIndex(token.c_str())];
    return 0;
}

// Truncates a real to an int; values outside the int range take its ends.
int ToInt(double value) {
    // std::clamp does not bound a NaN, and casting one to int is undefined.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

// Scales a file value to a byte, rounding to nearest. With ka 0.5 and kb 0 the value 101 gives
// 50.5 and is stored as 51. Clamping before the rounding keeps the sum at 255.5 or less, so the
// cast cannot wrap.
uint8_t CellLevel(const PatternState& s, double value) {
    const double level = double(s.ka) * value + s.kb;
    const double scaled = std::isnan(level) ? 0 : std::clamp(level, 0.0, 255.0);
    return static_cast<uint8_t>(scaled + 0.5);
}

// Needs a row of at least 1, as it reads the row above in the same channel.
void CopyRow(PatternState& s, int row, int fromColumn) {
    for (int c = fromColumn; c < s.xdiv; ++c) s.Cell(s.channel, row, c) = s.Cell(s.channel, row - 1, c);
}

// Fills one cell row of the current channel; false when the line fails.
bool ReadDataLine(PatternState& s, const char* line) {
    Tokens tokens(line);
    std::string token;
    int column = 0;
    // The last value written on this line, before ka and kb are applied, so that STEP counts in
    // the units of the file. It starts at 0 on each line.
    double running = 0;
    int row = s.row;
    auto write = [&](int at, double value) {
        s.Cell(s.channel, row, at) = CellLevel(s, value);
        running = value;
    };
    auto nextValue = [&](double* value) {
        if (!tokens.Next(&token)) return false;
        *value = TokenValue(s, token);
        return true;
    };
    // Tokens after the last column are ignored, keywords included. A line that is too short leaves
    // the rest of its cells as they were.
    while (column < s.xdiv && tokens.Next(&token)) {
        if (token == "SAME_LINE" || token == "SAME_LINE_REPEAT") {
            double repeat = 1;
            if (token == "SAME_LINE_REPEAT" && !nextValue(&repeat)) {
                std::puts("Pattern file read error !");
                return false;
            }
            if (row == 0) {
                // No row above to copy.
                std::puts("Pattern file SAME_LINE error !");
                // The line still counts as read: the cells not yet written keep their values and
                // the position moves on to row 1.
                break;
            }
            CopyRow(s, row, column);
            // The repeat count includes the current row: SAME_LINE_REPEAT 3 on row 1 completes row
            // 1 and copies it whole to rows 2 and 3. Copying ends at the last row of the channel
            // and does not run on into the next one.
            for (int i = 1; i < ToInt(repeat); ++i) {
                if (row + 1 >= s.ydiv) {
                    std::puts("Pattern file SAME_LINE error !");
                    break;
                }
                ++row;
                CopyRow(s, row, 0);
            }
            break;
        }
        if (token == "STEP") {
            double step = 0;
            double count = 0;
            if (!nextValue(&step) || !nextValue(&count)) {
                std::puts("Pattern file read error !");
                return false;
            }
            // The value before STEP counts as the first of the series, so one cell fewer is
            // written: "100 STEP 10 4" gives 100, 110, 120, 130. The step is cut to a whole
            // number.
            for (int i = 1; i < ToInt(count); ++i) {
                if (column >= s.xdiv) {
                    std::puts("Pattern file error !");
                    return false;
                }
                write(column++, running + ToInt(step));
            }
            continue;
        }
        if (token == "LOOP") {
            double n = 0;
            double m = 0;
            // The negated comparisons also refuse a NaN, which would pass n < 1 or m < 0.
            if (!nextValue(&n) || !nextValue(&m) || !(n >= 1) || !(m >= 0)) {
                std::puts("Pattern file read error in LOOP !");
                return false;
            }
            const int count = ToInt(n);
            const int repeats = ToInt(m);
            // The size is bounded by the grid and not by the file's count. One entry more than the
            // columns is enough, because a value with index xdiv already falls outside the row and
            // ends the load before a larger index is used.
            std::vector<double> values(static_cast<size_t>(std::min(count, s.xdiv + 1)));
            for (int i = 0; i < count; ++i) {
                double value = 0;
                if (!nextValue(&value)) {
                    std::puts("Pattern file read error in LOOP !");
                    return false;
                }
                if (i < static_cast<int>(values.size())) values[i] = value;
            }
            const int start = column;
            for (int i = 0; i < count; ++i) {
                for (int r = 0; r < repeats; ++r) {
                    // The group is repeated side by side: with 2 values and 3 repeats from column
                    // 0, the first value goes to columns 0, 2, 4 and the second to 1, 3, 5. The
                    // sum is 64-bit because a large repeat count would overflow an int.
                    const int64_t at = start + i + int64_t(r) * count;
                    if (at >= s.xdiv) {
                        std::printf("Pattern file error in LOOP %d %d %d!\n", r, static_cast<int>(at),
                                    repeats);
                        return false;
                    }
                    write(static_cast<int>(at), values[i]);
                }
            }
            column = static_cast<int>(std::min<int64_t>(start + int64_t(repeats) * count + 1, s.xdiv));
            continue;
        }
        if (token == "MAX_DATA") {
            ++column;  // the cell under the keyword keeps its value
            continue;
        }
        write(column++, TokenValue(s, token));
    }
    // row may have moved on through SAME_LINE_REPEAT, so the next line follows the last row
    // filled. After the last row the data continues with row 0 of the next channel.
    s.row = row + 1;
    if (s.row >= s.ydiv) {
        s.row = 0;
        ++s.channel;
    }
    return true;
}

// Takes up to one colour level per channel and then the width: "BOUNDARY 0 0 0 4" sets three
// channels to 0 and the width to 4. A single number is the width alone. The levels are stored as
// given, without ka and kb.
bool ReadBoundary(PatternState& s, const char* line) {
    const char* p = line + std::strlen("BOUNDARY");
    std::vector<unsigned> numbers;
    while (true) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        if (!std::isdigit(static_cast<unsigned char>(*p)) || numbers.size() >= size_t(s.channels) + 1) {
            std::printf("Pattern file boundary parameter error !\n>%s\n", line);
            return false;
        }
        unsigned value = 0;
        // Capping after each digit keeps a long number from overflowing; the result is at most
        // 1048576.
        while (std::isdigit(static_cast<unsigned char>(*p)))
            value = std::min(value * 10 + (*p++ - '0'), 1u << 20);
        if (*p != '\0' && *p != ' ' && *p != '\t') {
            std::printf("Pattern file boundary parameter error !\n>%s\n", line);
            return false;
        }
        numbers.push_back(value);
    }
    s.boundary = true;
    // Without numbers the boundary is switched on with the colour and width set so far, both 0 at
    // the start.
    if (numbers.empty()) return true;
    for (size_t c = 0; c + 1 < numbers.size(); ++c) s.boundaryColor[c] = static_cast<uint8_t>(numbers[c]);
    s.boundaryWidth = static_cast<int>(numbers.back());
    return true;
}

// Stores the limit in the extra plane after the channels for rows from to to, both included and
// cut to the grid. It takes effect only in ApplyDutyLimits, so the directive may stand before or
// after the data it concerns.
bool ReadDutyLimit(PatternState& s, const char* line) {
    int from = 0;
    int to = 0;
    int limit = 0;
    if (std::sscanf(line + std::strlen("DUTY_LIMIT"), "%d%d%d", &from, &to, &limit) < 3) {
        std::puts("Pattern file duty_limit parameter error !");
        return false;
    }
    for (int r = std::max(from, 0); r <= to && r < s.ydiv; ++r) {
        for (int c = 0; c < s.xdiv; ++c) s.Cell(s.channels, r, c) = static_cast<uint8_t>(limit);
    }
    return true;
}

// Accepts "#a=50" or "#ab=7.5": one or two lower-case letters, then "=" and a digit with no blanks
// between. Other lines starting with "#" are passed over silently. Values are looked up as data
// lines are read, so a setting affects only the lines after it.
void ReadVariable(PatternState& s, const char* line) {
    const char* p = line + 1;
    int letters = 0;
    while (letters < 2 && std::islower(static_cast<unsigned char>(p[letters]))) ++letters;
    if (letters == 0 || p[letters] != '=' || !std::isdigit(static_cast<unsigned char>(p[letters + 1])))
        return;
    s.variables[VariableIndex(p)] = std::strtof(p + letters + 1, nullptr);
}

// The limit is a percentage of 255 summed over the first six channels at most. A cell above it is
// blanked, not scaled down: a duty of 150 allows 382, so three channels at 128 (384) become 0
// while three at 127 (381) stay. A duty of 0 means no limit.
void ApplyDutyLimits(PatternState& s) {
    const int summed = std::min(s.channels, 6);
    for (int r = 0; r < s.ydiv; ++r) {
        for (int c = 0; c < s.xdiv; ++c) {
            const int duty = s.Cell(s.channels, r, c);
            if (duty == 0) continue;
            int sum = 0;
            for (int ch = 0; ch < summed; ++ch) sum += s.Cell(ch, r, c);
            if (sum > static_cast<int>(std::floor(duty * 2.55))) {
                for (int ch = 0; ch < summed; ++ch) s.Cell(ch, r, c) = 0;
            }
        }
    }
}

// A line longer than the buffer arrives in pieces, and the parser treats each piece as a line of
// its own.
bool ReadText(FILE* file, char* line, int size) {
    if (std::fgets(line, size, file) == nullptr) return false;
    line[std::strcspn(line, "\r\n")] = '\0';
    return true;
}

bool Blank(const char* line) {
    return line[std::strspn(line, " \t")] == '\0';
}

}  // namespace

PatternState* CurrentPattern() {
    return g_pattern.get();
}

void ReleasePattern() {
    g_pattern.reset();
}

bool getp(const char* path, int width, int height, int defaultChannels, int* xdiv, int* ydiv,
          std::vector<std::vector<uint8_t>>** planes) {
    // The old pattern goes first, so after a failed load there is no current pattern, and pointers
    // from an earlier call are no longer valid.
    ReleasePattern();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), &std::fclose);
    if (file == nullptr) {
        std::printf("Pattern file '%s' open error !\n", path);
        return false;
    }
    auto s = std::make_unique<PatternState>();
    s->width = width;
    s->height = height;
    char line[2049];
    if (!ReadText(file.get(), line, sizeof line)) {
        std::puts("Pattern file read error for xdiv,ydiv !");
        return false;
    }
    s->channels = defaultChannels;
    // The third number is optional. A missing grid size stays 0 and fails the check below.
    if (std::sscanf(line, "%d %d %d", &s->xdiv, &s->ydiv, &s->channels) < 3) s->channels = defaultChannels;
    // A grid without cells or channels has no pixel to give.
    if (s->xdiv < 1 || s->ydiv < 1 || s->channels < 1 || s->channels > kMaxPatternChannels) {
        std::puts("Pattern file read error for xdiv,ydiv !");
        return false;
    }
    if (!ReadText(file.get(), line, sizeof line) || std::sscanf(line, "%f %f", &s->ka, &s->kb) < 2) {
        std::puts("Pattern file read error for k_a,k_b !");
        return false;
    }
    if (int64_t(s->xdiv) * s->ydiv * (s->channels + 1) > kMaxPatternBytes) {
        std::puts("Lack of memory in getp() !");
        return false;
    }
    try {
        s->planes.assign(static_cast<size_t>(s->channels) + 1,
                         std::vector<uint8_t>(static_cast<size_t>(s->xdiv) * s->ydiv, 0));
        s->boundaryColor.assign(static_cast<size_t>(s->channels), 0);
        // Each entry is the first pixel after its column, rounded: width 100 in 3 columns gives
        // 33, 67, 100. With more columns than pixels some ends are equal and those cells get no
        // pixel.
        for (int k = 0; k < s->xdiv; ++k) {
            s->columnEnds.push_back(static_cast<int>(double(width) / s->xdiv * (k + 1) + 0.5));
        }
        for (int r = 0; r < s->ydiv; ++r) {
            s->rowEnds.push_back(static_cast<int>(double(height) / s->ydiv * (r + 1) + 0.5));
        }
    } catch (const std::bad_alloc&) {
        std::puts("Lack of memory in getp() !");
        return false;
    }
    // Directives and comments are recognised only at the very start of a line and do not move the
    // data position, so they may stand between data lines.
    while (ReadText(file.get(), line, sizeof line)) {
        if (std::strncmp(line, "BOUNDARY", 8) == 0) {
            if (!ReadBoundary(*s, line)) return false;
        } else if (std::strncmp(line, "DUTY_LIMIT", 10) == 0) {
            if (!ReadDutyLimit(*s, line)) return false;
        } else if (Blank(line) || line[0] == ';') {
            continue;
        } else if (line[0] == '#') {
            ReadVariable(*s, line);
        } else if (s->channel >= s->channels) {
            // Loading still succeeds, but the rest of the file is not read, directives included.
            std::fputs("Too many pattern data !\n", stderr);
            break;
        } else if (!ReadDataLine(*s, line)) {
            return false;
        }
    }
    ApplyDutyLimits(*s);
    s->channel = 0;
    s->row = 0;
    *xdiv = s->xdiv;
    *ydiv = s->ydiv;
    // The move keeps the address of the state, so the planes pointer handed out stays valid until
    // the next load or ReleasePattern.
    g_pattern = std::move(s);
    *planes = &g_pattern->planes;
    return true;
}

PatInputCL::PatInputCL(const char* path, int width, int height) {
    int xdiv = 0;
    int ydiv = 0;
    std::vector<std::vector<uint8_t>>* planes = nullptr;
    if (!getp(path, width, height, 3, &xdiv, &ydiv, &planes)) {
        error_ = true;
        return;
    }
    // Set before the channel count is checked, so the destructor also frees a pattern whose count
    // has no input type.
    loaded_ = true;
    const int channels = g_pattern->channels;
    inputType_ = InputTypeOfChannels(channels);
    if (inputType_ == kInputUnknown) error_ = true;
    // Seven channels travel as eight, the last one empty, like every eight-channel input.
    bytesPerPixel_ = channels == 7 ? 8 : channels;
    width_ = width;
    lines_ = remaining_ = height;
}

PatInputCL::~PatInputCL() {
    if (loaded_) ReleasePattern();
}

// The buffer must hold width times bytesPerPixel_ bytes. Rows and columns only move forward, and
// the loops step over cells that have no pixel.
bool PatInputCL::ReadLine(uint8_t* line) {
    PatternState& s = *g_pattern;
    const int y = s.nextLine;
    if (y >= s.height || remaining_ <= 0) return false;
    while (s.lineRow < s.ydiv - 1 && y >= s.rowEnds[s.lineRow]) ++s.lineRow;
    const int rowEnd = s.rowEnds[s.lineRow];
    s.lastOfRow = y + 1 == rowEnd;
    const bool boundaryLine = s.boundary && y >= rowEnd - s.boundaryWidth;
    s.lastWasCell = !boundaryLine;
    const int channels = s.channels;
    int column = 0;
    for (int j = 0; j < s.width; ++j) {
        while (column < s.xdiv - 1 && s.columnEnds[column] <= j) ++column;
        const bool edge = boundaryLine || (s.boundary && j >= s.columnEnds[column] - s.boundaryWidth);
        uint8_t* pixel = line + size_t(j) * bytesPerPixel_;
        for (int c = 0; c < channels; ++c)
            pixel[c] = edge ? s.boundaryColor[c] : s.Cell(c, s.lineRow, column);
        for (int c = channels; c < bytesPerPixel_; ++c) pixel[c] = 0;
    }
    ++s.nextLine;
    --remaining_;
    return true;
}

void PatInputCL::Rewind() {
    remaining_ = lines_;
    // After a failed load there is no pattern to reset.
    if (g_pattern != nullptr) {
        g_pattern->nextLine = 0;
        g_pattern->lineRow = 0;
    }
}

// Limits the stored cells once instead of each pixel, so it must run before the lines it is to
// affect, and the change survives Rewind. The boundary colour and channels after the fourth are
// left alone.
void PatInputCL::LimitConst(CmykLimitCL& limit) {
    PatternState& s = *g_pattern;
    if (s.channels < 4) return;
    for (int r = 0; r < s.ydiv; ++r) {
        for (int c = 0; c < s.xdiv; ++c) {
            int v[4] = {s.Cell(0, r, c), s.Cell(1, r, c), s.Cell(2, r, c), s.Cell(3, r, c)};
            limit.LimitPixel(v[0], v[1], v[2], v[3]);
            for (int ch = 0; ch < 4; ++ch) s.Cell(ch, r, c) = static_cast<uint8_t>(std::clamp(v[ch], 0, 255));
        }
    }
}

// Like the accessors below, this needs a loaded pattern.
int PatInputCL::xdiv() const {
    return g_pattern->xdiv;
}

const std::vector<int>& PatInputCL::columnEnds() const {
    return g_pattern->columnEnds;
}

int PatInputCL::boundaryWidth() const {
    return g_pattern->boundaryWidth;
}

bool PatInputCL::lastWasCell() const {
    return g_pattern->lastWasCell;
}

bool PatInputCL::lastOfRow() const {
    return g_pattern->lastOfRow;
}

// The argument order differs from Cell, which takes the plane first.
int PatInputCL::CellValue(int row, int column, int channel) const {
    return g_pattern->Cell(channel, row, column);
}
