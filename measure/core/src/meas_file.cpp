/*
 * Reads text files made of keyword lines, format sections and data sections into header values and
 * rows. IMeasFile::Read resets the object, opens the file, takes the field selection and passes
 * each line to the derived class's parser for the current section; the getters hand out copies
 * afterwards and check the row count against the declared one. CGradFile takes integer columns by
 * position, while CMeasFile finds its Lab columns by name. Results below zero are errors; positive
 * ones are flags, which MapErrorFlags turns into one error code and detail bits.
 */
#include "measure/core/meas_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace {

constexpr std::string_view kSelectionDelimiters = " ,=\t\n";
constexpr std::string_view kLineDelimiters = " ,\t\n";
// Quotes and = split here too, so that a quoted list of NAME=value pairs falls apart into plain
// names and values.
constexpr std::string_view kMeasKeywordDelimiters = " ,=\t\n\"";

bool Contains(const char* line, const char* marker) {
    return std::strstr(line, marker) != nullptr;
}

int32_t IntegerOf(std::string_view token) {
    return std::atoi(std::string(token).c_str());
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

// Runs of delimiters count as one, so "1,,3" gives two tokens. The views point into line, which
// must outlive them.
std::vector<std::string_view> SplitTokens(std::string_view line, std::string_view delimiters) {
    std::vector<std::string_view> tokens;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(delimiters, at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(line.find_first_of(delimiters, start), line.size());
        tokens.push_back(line.substr(start, end - start));
        at = end;
    }
    return tokens;
}

bool IsIntegerToken(std::string_view token) {
    return !token.empty() && token.find_first_not_of("0123456789+-") == std::string_view::npos;
}

// Exponents are not accepted: -1.5 passes, 1e-3 does not.
bool IsRealToken(std::string_view token) {
    return !token.empty() && token.find_first_not_of("0123456789+-.") == std::string_view::npos;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithText(a, b);
}

// Folds A to Z alone, so the result does not depend on the locale.
bool StartsWithText(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The common loop

int IMeasFile::Read(const char* path, const char* selection) {
    try {
        // Reset comes before the checks, so a failed read does not leave the rows of an earlier
        // file behind.
        Reset();
        if (path == nullptr) return kMeasOpenFailed;
        std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
        if (!file) return kMeasOpenFailed;
        const int selected = SetFieldSelection(selection != nullptr ? selection : "");
        if (selected < 0) return selected;
        // A selection without names ends here with 0 and nothing read; the row getters then report
        // the empty list.
        if (selected > 0) return 0;
        return ReadOpenFile(file.get(), MultiBlock());
    } catch (const std::exception&) {
        return kMeasException;
    }
}

// Walks the sections as a state machine. A negative parser result ends the read at once. Positive
// flags are gathered over header and format lines, but on a data line they end the read, and the
// rows stored so far stay in the object.
int IMeasFile::ReadOpenFile(FILE* file, bool multiBlock) {
    enum class State { kHeader, kFormat, kData };
    State state = State::kHeader;
    int flags = 0;
    bool formatBegun = false;
    bool formatEnded = false;
    bool acceptable = false;         // some format section had an acceptable line
    bool sectionAcceptable = false;  // the current format section has one
    bool blockFormatSeen = false;    // the current block began a format section
    int dataLines = 0;
    // These three survive END_DATA, so a later block may go straight to its data under an earlier
    // format; blockFormatSeen starts again with each block.
    const auto structureComplete = [&] { return formatBegun && formatEnded && acceptable; };

    char line[kTextLineBlockBytes];
    ReadTextLine(line, 0, nullptr, block_);
    while (ReadTextLine(line, sizeof line, file, block_) != nullptr) {
        int result = 0;
        switch (state) {
            case State::kHeader:
                // BEGIN_DATA is also part of BEGIN_DATA_FORMAT, so the longer marker has to be
                // tested first.
                if (Contains(line, "BEGIN_DATA_FORMAT")) {
                    state = State::kFormat;
                    formatBegun = blockFormatSeen = true;
                    sectionAcceptable = false;
                } else if (Contains(line, "BEGIN_DATA")) {
                    if (!structureComplete()) return flags | kMeasFlagStructure;
                    state = State::kData;
                    dataLines = 0;
                } else {
                    result = ParseKeywordLine(line);
                    if (result < 0) return result;
                    flags |= result;
                }
                break;
            case State::kFormat:
                if (Contains(line, "END_DATA_FORMAT")) {
                    formatEnded = true;
                    if (!sectionAcceptable) flags |= kMeasFlagFormat;
                    state = State::kHeader;
                } else {
                    const std::string copy(line);
                    result = ParseFormatLine(line);
                    if (result < 0) return result;
                    if (result == 0) sectionAcceptable = acceptable = true;
                    flags |= result;
                    // Keywords may stand inside a format section too, so each of its lines is
                    // offered to both parsers.
                    result = ParseKeywordLine(copy.c_str());
                    if (result < 0) return result;
                    flags |= result;
                }
                break;
            case State::kData:
                if (Contains(line, "END_DATA")) {
                    if (dataLines == 0) return flags | kMeasFlagData;
                    if (!multiBlock) return flags;
                    state = State::kHeader;
                    blockFormatSeen = false;
                    BeginBlock();
                } else {
                    ++dataLines;
                    result = ParseDataLine(line);
                    if (result != 0) return result < 0 ? result : flags | result;
                }
                break;
        }
    }
    if (std::ferror(file)) return kMeasReadFailed;
    // A file of blocks may end between blocks.
    if (multiBlock && state == State::kHeader && !blockFormatSeen) return flags;
    // The file ended before the END_DATA it needed: a data error if a usable format was seen, a
    // structure error otherwise.
    return flags | (structureComplete() ? kMeasFlagData : kMeasFlagStructure);
}

// Zero and negative codes pass through. The low six flag bits are added to detail five places
// higher, so 0x02 becomes 0x40; bits already set there stay.
int IMeasFile::MapErrorFlags(int flags, int32_t* detail) const {
    if (flags <= 0) return flags;
    if (detail != nullptr) *detail |= (flags & 0x3F) << 5;
    return -15;
}

// ---------------------------------------------------------------------------
// CGradFile

void CGradFile::Reset() {
    numberOfSets_ = -1;
    rowCount_ = 0;
    numberOfGrad_ = -1;
    inkType_ = -1;
    selectedCount_ = -1;
    expectedColumns_ = 0;
    formatColumns_ = 0;
    std::fill(std::begin(selected_), std::end(selected_), false);
    rows_.clear();
}

// The names themselves are not compared: three names select the first three columns, whatever they
// say. ParseFormatLine likewise checks just the number of columns.
int CGradFile::SetFieldSelection(const char* selection) {
    const auto tokens = SplitTokens(selection, kSelectionDelimiters);
    if (tokens.empty()) return kMeasFlagFormat;
    const int count = static_cast<int>(std::min<size_t>(tokens.size(), kGradColumns));
    for (int i = 0; i < count; ++i) selected_[i] = true;
    selectedCount_ = expectedColumns_ = count;
    return 0;
}

int CGradFile::ParseKeywordLine(const char* line) {
    const auto tokens = SplitTokens(line, kLineDelimiters);
    if (tokens.size() < 2 || !IsIntegerToken(tokens[1])) return 0;
    const int32_t value = IntegerOf(tokens[1]);
    if (SameText(tokens[0], "NUMBER_OF_SETS")) {
        numberOfSets_ = rowCount_ = value;
    } else if (SameText(tokens[0], "NUMBER_OF_GRAD")) {
        numberOfGrad_ = value;
    } else if (SameText(tokens[0], "INK_TYPE")) {
        inkType_ = value;
    }
    return 0;
}

int CGradFile::ParseFormatLine(const char* line) {
    const auto tokens = SplitTokens(line, kLineDelimiters);
    if (tokens.empty()) return kMeasFlagFormat;
    formatColumns_ = static_cast<int32_t>(tokens.size());
    return formatColumns_ == expectedColumns_ ? 0 : kMeasFlagFormat;
}

// Tokens in unselected columns are skipped. With three columns selected, a line of two tokens is
// stored but flagged, while a fourth token does no harm as long as kGradColumns allows it.
int CGradFile::ParseDataLine(const char* line) {
    const auto tokens = SplitTokens(line, kLineDelimiters);
    if (tokens.empty()) return kMeasFlagData;
    // The loop indexes selected_ and row by token, so a line longer than kGradColumns has to be
    // refused first.
    if (tokens.size() > kGradColumns) return kMeasFlagData;
    GradRow row{};
    int32_t present = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!selected_[i]) continue;
        if (!IsIntegerToken(tokens[i])) return kMeasFlagData;
        row[i] = IntegerOf(tokens[i]);
        ++present;
    }
    rows_.push_back(row);
    return present != formatColumns_ ? kMeasFlagData : 0;
}

int CGradFile::GetHeader(GradHeader* out) const {
    if (out == nullptr) return kMeasBadArgument;
    *out = {numberOfSets_, numberOfGrad_, inkType_, selectedCount_};
    return 0;
}

// out is written on success alone. Rows without a positive declared count give kMeasFlagRowCount;
// no rows, or a number unlike the declared one, give kMeasFlagData.
int CGradFile::GetRows(std::vector<GradRow>& out) const {
    if (rows_.empty()) return kMeasFlagData;
    if (rowCount_ <= 0) return kMeasFlagRowCount;
    if (rows_.size() != static_cast<size_t>(rowCount_)) return kMeasFlagData;
    out = rows_;
    return 0;
}

// ---------------------------------------------------------------------------
// CTiffGradFile

void CTiffGradFile::BeginBlock() {
    // Drops an object still waiting for its number or colour count, so that the next block cannot
    // complete it with its own values.
    current_ = {};
}

// The base class passes on just the low six bits, so three higher flags are moved here, each one
// place down: 0x10000 becomes 0x8000.
int CTiffGradFile::MapErrorFlags(int flags, int32_t* detail) const {
    if (flags <= 0) return flags;
    if (detail != nullptr) {
        if (flags & 0x10000) *detail |= 0x8000;
        if (flags & 0x20000) *detail |= 0x10000;
        if (flags & 0x40000) *detail |= 0x20000;
    }
    return IMeasFile::MapErrorFlags(flags, detail);
}

void CTiffGradFile::ClearObjects() {
    numberOfObjects_ = 0;
    current_ = {};
    objects_.clear();
}

// OBJECT_INFO and COLOR_NUM may come in either order; the object is stored once both are positive.
int CTiffGradFile::ParseObjectLine(const char* line) {
    const auto tokens = SplitTokens(line, kLineDelimiters);
    if (tokens.size() < 2 || !IsIntegerToken(tokens[1])) return 0;
    const int32_t value = IntegerOf(tokens[1]);
    if (SameText(tokens[0], "NUMBER_OF_OBJECTS")) {
        numberOfObjects_ = value;
    } else if (SameText(tokens[0], "OBJECT_INFO")) {
        current_.number = value;
    } else if (SameText(tokens[0], "COLOR_NUM")) {
        current_.colourCount = value;
    } else {
        return 0;
    }
    if (current_.number > 0 && current_.colourCount > 0) {
        // An object's rows start where the rows read so far end, so its keywords must precede its
        // data. After a first object with 5 rows, the second gets firstRow 5.
        current_.firstRow = static_cast<int32_t>(rows_.size());
        objects_.push_back(current_);
        current_ = {};
    }
    return 0;
}

// The objects gathered must match NUMBER_OF_OBJECTS in number. An object number that is not among
// them still returns 0 and leaves out untouched, so a caller has to preset out to tell. Of
// duplicates the first is given.
int CTiffGradFile::FindObject(TiffGradObject* out, int32_t number) const {
    if (objects_.empty() || numberOfObjects_ <= 0 ||
        static_cast<size_t>(numberOfObjects_) != objects_.size()) {
        return kMeasFlagObjects;
    }
    if (out == nullptr || number < 0) return kMeasBadArgument;
    for (const TiffGradObject& object : objects_) {
        if (object.number == number) {
            *out = object;
            break;
        }
    }
    return 0;
}

int CTiffGradFile::GetObjectRows(std::vector<GradRow>& out, int32_t firstRow, int32_t rowCount) const {
    if (rows_.empty()) return kMeasFlagData;
    // The sum is taken in 64 bits, so two large 32-bit values cannot wrap and pass the test.
    if (firstRow < 0 || rowCount < 0 ||
        static_cast<int64_t>(firstRow) + rowCount > static_cast<int64_t>(rows_.size())) {
        return kMeasFlagData;
    }
    out.assign(rows_.begin() + firstRow, rows_.begin() + firstRow + rowCount);
    return 0;
}

// ---------------------------------------------------------------------------
// CChartIDFile

void CChartIDFile::Reset() {
    CGradFile::Reset();
    // -99 marks a keyword that has not been read.
    id_ = {-99, -99, -99, -99, -99, -99, -99};
}

int CChartIDFile::ParseIDLine(const char* line) {
    const auto tokens = SplitTokens(line, kLineDelimiters);
    if (tokens.size() < 2 || !IsIntegerToken(tokens[1])) return 0;
    const auto value = static_cast<int32_t>(std::atol(std::string(tokens[1]).c_str()));
    const std::string_view keyword = tokens[0];
    if (SameText(keyword, "NUMBER_OF_GRAD")) {
        // rowCount_ follows NUMBER_OF_GRAD here, which makes GetRows expect that many rows.
        id_.numberOfGrad = rowCount_ = value;
    } else if (SameText(keyword, "ADD_LGOROWLENGTH")) {
        id_.addRowLength = value;
    } else if (SameText(keyword, "ADD_ROW_NUM")) {
        id_.addRowNum = value;
    } else if (SameText(keyword, "ID_ROW_POS")) {
        id_.idRowPos = value;
    } else if (SameText(keyword, "ID_COL_POS")) {
        id_.idColPos = value;
    } else if (SameText(keyword, "ID_THRESHOLD")) {
        id_.idThreshold = value;
    } else if (SameText(keyword, "ID_INTERPOLATION")) {
        id_.idInterpolation = value;
    }
    return 0;
}

int CChartIDFile::GetIDHeader(ChartIdHeader* out) const {
    if (out == nullptr) return kMeasBadArgument;
    *out = id_;
    return 0;
}

// ---------------------------------------------------------------------------
// CMeasFile

void CMeasFile::Reset() {
    header_ = MeasHeader{-1, -1, {}, 0, 1, 1, 1, -1};
    rowCount_ = -1;
    // A column is -2 when not asked for, -1 when asked for but not yet found, and otherwise its
    // index in a line.
    std::fill(std::begin(column_), std::end(column_), -2);
    expectedColumns_ = 0;
    rows_.clear();
}

namespace {
constexpr const char* kLabColumns[3] = {"Lab_L", "Lab_a", "Lab_b"};
}

int CMeasFile::SetFieldSelection(const char* selection) {
    const auto tokens = SplitTokens(selection, kSelectionDelimiters);
    if (tokens.empty()) return kMeasFlagFormat;
    // The first unknown name ends the selection, and a column not named before it stays at -2.
    // ParseDataLine flags each row unless all three columns were found.
    for (std::string_view token : tokens) {
        bool known = false;
        for (int c = 0; c < 3; ++c) {
            if (SameText(token, kLabColumns[c])) {
                column_[c] = -1;
                known = true;
            }
        }
        if (!known) break;
    }
    return 0;
}

int CMeasFile::ParseKeywordLine(const char* line) {
    const auto tokens = SplitTokens(line, kMeasKeywordDelimiters);
    if (tokens.empty()) return 0;
    const std::string_view keyword = tokens[0];
    if (SameText(keyword, "NUMBER_OF_SETS")) {
        if (tokens.size() > 1 && IsIntegerToken(tokens[1]))
            header_.numberOfSets = rowCount_ = IntegerOf(tokens[1]);
    } else if (SameText(keyword, "LGOROWLENGTH")) {
        if (tokens.size() > 1 && IsIntegerToken(tokens[1])) header_.rowLength = IntegerOf(tokens[1]);
    } else if (SameText(keyword, "INSTRUMENTATION")) {
        // The rest of the line after the keyword, without the line break.
        std::string_view rest(line);
        // The text is cut from the raw line because the tokens have lost quotes, commas and
        // spacing. keyword is a view into line, which makes the pointer difference its end offset.
        rest = rest.substr(static_cast<size_t>(keyword.data() + keyword.size() - line));
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        rest = rest.substr(0, rest.find_first_of("\r\n"));
        const size_t length = std::min(rest.size(), sizeof header_.instrument - 1);
        std::memcpy(header_.instrument, rest.data(), length);
        header_.instrument[length] = '\0';
    } else if (SameText(keyword, "MEASUREMENT_SOURCE")) {
        header_.sourceSeen = 1;
        // Names and values are read in pairs, and an unknown name is skipped with its value.
        // Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=No gives 0, 0, 0 and 1. A known
        // name that ends the line without a value gets -1.
        size_t i = 1;
        while (i < tokens.size()) {
            const std::string_view name = tokens[i];
            int32_t* item = SameText(name, "Illumination")    ? &header_.illumination
                            : SameText(name, "ObserverAngle") ? &header_.observer
                            : SameText(name, "WhiteBase")     ? &header_.whiteBase
                            : SameText(name, "Filter")        ? &header_.filter
                                                              : nullptr;
            if (i + 1 >= tokens.size()) {
                if (item != nullptr) *item = -1;
                break;
            }
            const std::string_view value = tokens[i + 1];
            i += 2;
            if (item == &header_.illumination) {
                *item = SameText(value, "D50") ? 0 : 1;
            } else if (item == &header_.observer) {
                *item = static_cast<int16_t>(IntegerOf(value)) == 2 ? 0 : 1;
            } else if (item == &header_.whiteBase) {
                *item = StartsWithText(value, "Abs") || StartsWithText(value, "Automatic") ? 0 : 1;
            } else if (item == &header_.filter) {
                if (StartsWithText(value, "UV") || StartsWithText(value, "Unknown")) {
                    *item = 0;
                } else if (StartsWithText(value, "No")) {
                    *item = 1;
                } else {
                    // Not a filter value: read it again as the next name.
                    *item = -1;
                    // i has already passed the pair, so one step back lands on the value. In
                    // Filter ObserverAngle 10 the filter becomes -1 and the observer is still
                    // read, as 1.
                    --i;
                }
            }
        }
    }
    return 0;
}

int CMeasFile::ParseFormatLine(const char* line) {
    const auto tokens = SplitTokens(line, kLineDelimiters);
    if (tokens.empty()) return kMeasFlagFormat;
    for (size_t k = 0; k < tokens.size(); ++k) {
        for (int c = 0; c < 3; ++c) {
            // A column is filled just while it is at -1, so the first place counts when a name is
            // repeated or several format lines name it. SAMPLE_ID Lab_L Lab_a Lab_b gives 1, 2 and
            // 3.
            if (column_[c] == -1 && SameText(tokens[k], kLabColumns[c])) column_[c] = static_cast<int32_t>(k);
        }
    }
    expectedColumns_ = static_cast<int32_t>(tokens.size());
    for (int c = 0; c < 3; ++c) {
        if (column_[c] == -1) return kMeasFlagFormat;
    }
    return 0;
}

// A bad or absent token leaves its component at 0, and the row is stored all the same, with the
// flag that makes ReadOpenFile stop. The number of tokens must equal that of the last format line.
int CMeasFile::ParseDataLine(const char* line) {
    const auto tokens = SplitTokens(line, kLineDelimiters);
    if (tokens.empty()) return kMeasFlagData;
    LabValue lab{};
    int flags = 0;
    int found = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t index = column_[c];
        if (index < 0 || static_cast<size_t>(index) >= tokens.size()) continue;
        if (!IsRealToken(tokens[index])) {
            flags = kMeasFlagData;
            continue;
        }
        lab[c] = std::atof(std::string(tokens[index]).c_str());
        ++found;
    }
    rows_.push_back(lab);
    if (static_cast<int32_t>(tokens.size()) != expectedColumns_ || found < 3) flags = kMeasFlagData;
    return flags;
}

int CMeasFile::GetHeader(MeasHeader* out) const {
    if (out == nullptr) return kMeasBadArgument;
    *out = header_;
    return 0;
}

// rowCount_ is -1 until NUMBER_OF_SETS is read, so a file without that keyword gives
// kMeasFlagRowCount even when it has rows.
int CMeasFile::GetRows(std::vector<LabValue>& out) const {
    if (rows_.empty()) return kMeasFlagData;
    if (rowCount_ <= 0) return kMeasFlagRowCount;
    if (rows_.size() != static_cast<size_t>(rowCount_)) return kMeasFlagData;
    out = rows_;
    return 0;
}
