#include "devices/printer_sim/job.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>

#include "devices/printer_sim/command_interpreter.h"
#include "devices/raster_decoder.h"

namespace devices::printer_sim {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kEndOfMedium = 0x19;
constexpr uint8_t kEndOfPass = 0x06;
constexpr int kPlanes = kSheetPlaneCount;
constexpr int64_t kMicronsPerInch = 25400;
// The largest sheet the printer takes: 1 m square in 0.25 mm cells (within what a sheet file holds).
constexpr int64_t kMaxColumns = 4000;
constexpr int64_t kMaxRows = 4000;

std::string Hex(const uint8_t* p, size_t n) {
    std::string out;
    char two[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, i == 0 ? "%02X" : " %02X", p[i]);
        out += two;
    }
    return out;
}

int32_t Le32(const std::vector<uint8_t>& p, size_t at) {
    return static_cast<int32_t>(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) |
                                (static_cast<uint32_t>(p[at + 3]) << 24));
}

// The first cell position of cell i: ceil(i × cell × res / 25400) in dots of res.
int64_t FirstDotOfCell(int64_t cell, int64_t res) {
    return (cell * kSheetCellMicrons * res + kMicronsPerInch - 1) / kMicronsPerInch;
}

int64_t CellOfDot(int64_t dot, int64_t res) {
    return dot * kMicronsPerInch / (kSheetCellMicrons * res);
}

// Ink of one dot in quarters of a large dot: a two-bit small dot carries a quarter
// of a large dot's ink, a medium dot half; the one dot of one-bit data is large.
uint32_t DotQuarters(uint8_t code, int bits) {
    if (code == 0) return 0;
    if (bits == 1) return 4;
    return code == 1 ? 1 : code == 2 ? 2 : 4;
}

// Ink by cell (in quarters of a large dot), one row of cells at a time, for the rows
// the raster reaches.
class Painter {
public:
    void Paint(const RasterBlock& b, int plane, int h_res, int v_res, JobLog& log) {
        const int pixels = b.bytes * 8 / b.bits;
        if (pixels == 0) return;
        const uint64_t dotsBefore = log.dots;
        for (int r = 0; r < b.rows; ++r) {
            const std::vector<uint8_t> px =
                plane_pixels(&b.data[static_cast<size_t>(r) * b.bytes], pixels, b.bits);
            const int64_t line = int64_t{b.y} + int64_t{r} * b.line_step;
            const int64_t row = line < 0 ? -1 : CellOfDot(line, v_res);
            std::vector<uint32_t>* counts = nullptr;
            for (int p = 0; p < pixels; ++p) {
                if (px[p] == 0) continue;
                const int64_t x = int64_t{b.x} + int64_t{p} * b.units_per_pixel;
                const int64_t column = x < 0 ? -1 : CellOfDot(x, h_res);
                if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
                    ++log.dotsOffSheet;
                    continue;
                }
                if (counts == nullptr) counts = &rows_[row][plane];
                if (counts->size() <= static_cast<size_t>(column)) counts->resize(column + 1, 0);
                (*counts)[column] += DotQuarters(px[p], b.bits);
                ++log.dots;
                used_[plane] = true;
                columns_ = std::max(columns_, column + 1);
            }
        }
        // A block's dots lie on multiples of gcd(x, pixel pitch) in units of h_res.
        if (log.dots != dotsBefore)
            columnGrid_ = std::gcd(columnGrid_, std::gcd(int64_t{b.x}, int64_t{b.units_per_pixel}));
    }

    // The coverages over a sheet of the page's size, or of the painted extent when the page size is unknown.
    void Finish(Sheet& sheet) const {
        const PageGeometry& g = sheet.geometry;
        const int64_t h_res = std::max(g.hRes, 1), v_res = std::max(g.vRes, 1);
        // The dot positions across are the columns the job's dots can land on: a job whose unit is finer
        // than its raster (2880-dpi dots in 1/5760 inch) and that never offsets a pass by less than a
        // pixel prints on the raster's grid, while passes interleaved at odd units fill every unit.
        const int64_t grid = columnGrid_ > 0 && h_res % columnGrid_ == 0 ? columnGrid_ : 1;
        const int64_t dotColumns = h_res / grid;
        int64_t columns = columns_;
        int64_t rows = rows_.empty() ? 0 : rows_.rbegin()->first + 1;
        // Page sizes are in 1/360 inch.
        if (g.pageWidth > 0) columns = std::min(kMaxColumns, CellOfDot(g.pageWidth - 1, 360) + 1);
        if (g.pageLength > 0) rows = std::min(kMaxRows, CellOfDot(g.pageLength - 1, 360) + 1);
        sheet.columns = static_cast<uint32_t>(columns);
        sheet.rows = static_cast<uint32_t>(rows);
        const size_t cells = static_cast<size_t>(columns * rows);
        for (int plane = 0; plane < kPlanes; ++plane) {
            if (!used_[plane] || cells == 0) continue;
            SheetPlane out;
            out.colourCode = kSheetColourCodes[plane];
            out.coverage.assign(cells, 0);
            for (const auto& [row, counts] : rows_) {
                if (row >= rows) break;
                const int64_t lines = FirstDotOfCell(row + 1, v_res) - FirstDotOfCell(row, v_res);
                const std::vector<uint32_t>& line = counts[plane];
                for (int64_t column = 0; column < std::min<int64_t>(columns, line.size()); ++column) {
                    const int64_t dots =
                        FirstDotOfCell(column + 1, dotColumns) - FirstDotOfCell(column, dotColumns);
                    const double share = std::min(1.0, line[column] / static_cast<double>(4 * lines * dots));
                    out.coverage[static_cast<size_t>(row * columns + column)] =
                        static_cast<uint16_t>(share * 65535 + 0.5);
                }
            }
            sheet.planes.push_back(std::move(out));
        }
    }

private:
    std::map<int64_t, std::array<std::vector<uint32_t>, kPlanes>> rows_;
    bool used_[kPlanes] = {};
    int64_t columns_ = 0;
    int64_t columnGrid_ = 0;  // gcd of the inked blocks' positions and pixel pitches, in units of h_res
};

class JobParser {
public:
    JobParser(const uint8_t* data, size_t size) : data_(data), size_(size), reader_(720, 720) {
        job_.log.byteCount = size;
    }

    ParsedJob Run() {
        while (at_ < size_ && job_.log.error.empty()) Next();
        job_.sheet.geometry.hRes = reader_.h_res();
        job_.sheet.geometry.vRes = reader_.v_res();
        job_.sheet.cellMicrons = kSheetCellMicrons;
        if (job_.printed) painter_.Finish(job_.sheet);
        return std::move(job_);
    }

private:
    size_t left() const { return size_ - at_; }

    void Fail(const char* what) {
        char text[96];
        std::snprintf(text, sizeof text, "%s at byte %zu", what, at_);
        job_.log.error = text;
    }

    // Commands, the remote-mode frame and packets through the printer's command interpreter; form feeds,
    // padding and raster data here.
    void Next() {
        std::vector<RemoteCommand> decoded;
        switch (interpreter_.Next(data_, size_, at_, decoded)) {
            case CommandInterpreter::Step::kDecoded:
                for (RemoteCommand& command : decoded) Keep(std::move(command));
                return;
            case CommandInterpreter::Step::kTruncated:
            case CommandInterpreter::Step::kBad:
                return Fail(interpreter_.lastProblem());
            case CommandInterpreter::Step::kNotCommand:
                return Outside();
        }
    }

    void Keep(RemoteCommand command) {
        if (IsFrameCommand(command)) return;  // the log lists commands and packets
        if (command.name == "JS" && command.params.size() > 3) {
            const char* name = reinterpret_cast<const char*>(command.params.data() + 3);
            job_.log.jobName.assign(name, strnlen(name, command.params.size() - 3));
        }
        job_.log.commands.push_back(std::move(command));
    }

    void Outside() {
        const uint8_t byte = data_[at_];
        if (byte == 0x00 || byte == 0x11 || byte == '\r' || byte == '\n') {
            ++at_;  // padding, filler and line ends between commands
            return;
        }
        if (byte == kFormFeed) {
            ++job_.log.pages;
            ++at_;
            return;
        }
        if (byte != kEsc) return Fail("unknown byte");
        // Line spacing (ESC 2, ESC 3 n) and the paper source (ESC EM n), which the paper set-up sends, and
        // the end of a pass (ESC 06), which some print files send after a pass's raster: nothing lands on
        // the sheet.
        if (left() >= 2 && (data_[at_ + 1] == '2' || data_[at_ + 1] == kEndOfPass)) {
            at_ += 2;
            return;
        }
        if (left() >= 2 && (data_[at_ + 1] == '3' || data_[at_ + 1] == kEndOfMedium)) {
            if (left() < 3) return Fail("truncated command");
            at_ += 3;
            return;
        }
        Raster();
    }

    void Raster() {
        size_t used = 0;
        RasterBlock block;
        using Result = RasterCommandReader::Result;
        switch (reader_.Read(data_ + at_, left(), &used, &block)) {
            case Result::kCommand:
                Geometry();
                break;
            case Result::kBlock: {
                const int plane = channel_of_colour_code(block.color_code, kPlanes);
                if (plane < 0) return Fail("unknown colour code");
                if (!job_.printed) job_.sheet.geometry.firstLine = block.y;
                job_.printed = true;
                // Only the first page lands on the sheet.
                if (job_.log.pages == 0)
                    painter_.Paint(block, plane, reader_.h_res(), reader_.v_res(), job_.log);
                break;
            }
            case Result::kUnknown:
                return Fail("unknown command");
            case Result::kTruncated:
                return Fail("truncated command");
            case Result::kMalformed:
                return Fail("malformed command");
        }
        at_ += used;
    }

    // A page-format length in the sheet's 1/360 inch.
    int32_t SheetUnits(int32_t pageUnits) const {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{pageUnits} * 360 / reader_.page_res(), INT32_MIN,
                                                        INT32_MAX));
    }

    // The page set-up commands that place the raster on the paper. The sheet keeps the page format in force
    // when its first raster printed: a format sent later (as for a nozzle pattern after the page's raster)
    // does not resize it.
    void Geometry() {
        PageGeometry& g = job_.sheet.geometry;
        const std::vector<uint8_t>& p = reader_.params();
        const bool pageFormat = reader_.letter() == 'C' || reader_.letter() == 'c' || reader_.letter() == 'S';
        if (pageFormat && job_.printed) return;
        switch (reader_.letter()) {
            case 'D':  // base, V, H; the reader has checked them
                g.rasterVRes = (p[0] | (p[1] << 8)) / p[2];
                g.rasterHRes = (p[0] | (p[1] << 8)) / p[3];
                break;
            case 'C':
                if (p.size() >= 4) g.pageLength = SheetUnits(Le32(p, 0));
                break;
            case 'c':
                if (p.size() >= 8) {
                    g.topMargin = Le32(p, 0);
                    g.bottomMargin = Le32(p, 4);
                }
                break;
            case 'S':
                if (p.size() >= 8) {
                    g.pageWidth = SheetUnits(Le32(p, 0));
                    g.pageLength = SheetUnits(Le32(p, 4));
                }
                break;
            case '$':
                if (!startSeen_) g.startX = reader_.start();
                startSeen_ = true;
                break;
            default:
                break;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    CommandInterpreter interpreter_{CommandInterpreter::Context::kJob, false};
    bool startSeen_ = false;
    RasterCommandReader reader_;
    Painter painter_;
    ParsedJob job_;
};

}  // namespace

std::string RemoteCommand::Describe() const {
    const std::vector<uint8_t>& p = params;
    char text[64];
    if (name == "packet") {
        if (p.size() < 9) return "packet " + Hex(p.data(), p.size());
        std::snprintf(text, sizeof text, "packet %02X class=%02X word=%04X code=", p[0], p[1], p[4] | (p[5] << 8));
        std::string out = text + Hex(&p[6], 3);
        if (p.size() > 9) out += " data=" + Hex(&p[9], p.size() - 9);
        return out;
    }
    const uint8_t last = p.empty() ? 0 : p.back();
    if (name == "MI" && p.size() == 4) return "MI media=" + std::to_string(last);
    if (name == "PH" && p.size() == 2) return "PH code=" + std::to_string(last);
    if (name == "NC" && p.size() == 2) return "NC value=" + std::to_string(last);
    if (name == "CH" && p.size() == 2) return "CH kind=" + std::to_string(last);
    if (name == "IK" && p.size() == 2) {
        std::snprintf(text, sizeof text, "IK ink=%02X", last);
        return text;
    }
    if ((name == "LD" || name == "JE") && p.size() <= 1) return name;
    if (name == "JS" && p.size() >= 3) {
        const char* job = reinterpret_cast<const char*>(p.data() + 3);
        std::string shown(job, strnlen(job, p.size() - 3));
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        return "JS name=" + shown;
    }
    return p.empty() ? name : name + " " + Hex(p.data(), p.size());
}

ParsedJob ParseJob(const uint8_t* data, size_t size) {
    return JobParser(data, size).Run();
}

}  // namespace devices::printer_sim
