#pragma once
// Fixtures of the front-end tests: a scratch folder, chart TIFFs made with
// libtiff, a valid job record, and stand-in stages for the embedded rasterizer.

#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/prnfile_info.h"
#include "output/spool.h"
#include "plugin/print_file.h"
#include "result_codes.h"
#include "qhr_stages.h"

namespace front_test {

class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and path_ can take
        // the name only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "front_test_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the folder while the other owner still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }
    // The names in the folder, sorted.
    std::vector<std::string> Entries() const {
        // directory_iterator promises no order, so the names must be sorted before a test can
        // compare them. Subfolders are named but not entered.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

// The defaults describe 1 by 2 inches: 100 by 200 pixels at 100 dpi. Clearing a with flag leaves
// that tag out of the file.
struct ChartFixture {
    uint32_t width = 100;
    uint32_t length = 200;
    float xResolution = 100;
    float yResolution = 100;
    uint16_t unit = RESUNIT_INCH;
    uint16_t bits = 8;
    bool withXResolution = true;
    bool withYResolution = true;
    bool withUnit = true;
};

// Renames one entry of the first directory of a little-endian TIFF.
inline void RenameTag(const std::filesystem::path& path, uint16_t from, uint16_t to) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    uint8_t header[8];
    file.read(reinterpret_cast<char*>(header), 8);
    // Bytes 4 to 7 hold the directory's offset. The cast keeps the top byte from being shifted
    // into the sign bit of an int.
    const uint32_t ifd = header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24;
    file.seekg(ifd);
    uint8_t count[2];
    file.read(reinterpret_cast<char*>(count), 2);
    for (int i = 0; i < (count[0] | count[1] << 8); ++i) {
        // Entries of 12 bytes follow a 2-byte count: with the directory at 8, entry 3 starts at 8
        // + 2 + 36 = 46.
        const std::streamoff at = ifd + 2 + 12 * i;
        uint8_t tag[2];
        file.seekg(at);
        file.read(reinterpret_cast<char*>(tag), 2);
        if ((tag[0] | tag[1] << 8) != from) continue;
        const char renamed[2] = {char(to & 0xFF), char(to >> 8)};
        // Besides going back to the tag, this seek is required when a file stream turns from
        // reading to writing.
        file.seekp(at);
        file.write(renamed, 2);
        return;
    }
    // The tag was not found; stopping here keeps a test from running on an unchanged chart.
    std::abort();
}

// A grey chart of the given size, sample width and resolution tags.
inline void WriteChart(const std::filesystem::path& path, const ChartFixture& chart = {}) {
    // Mode w writes in the host's byte order, so the renaming below relies on a little-endian
    // host.
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) std::abort();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, chart.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, chart.length);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, chart.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, chart.length);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, chart.xResolution);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, chart.yResolution);
    if (chart.withUnit) TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, chart.unit);
    // One row serves every line: 100 pixels take 100 bytes at 8 bits and 200 at 16. Width times
    // bits must be a multiple of 8 for the division to be exact.
    std::vector<uint8_t> row(chart.width * chart.bits / 8, 0x80);
    for (uint32_t y = 0; y < chart.length; ++y) TIFFWriteScanline(tiff, row.data(), y, 0);
    // Closing writes the directory out, so RenameTag has to come after it.
    TIFFClose(tiff);
    // libtiff writes both resolutions or neither; a chart lacking one is made by
    // renaming its entry to the position tags of the same type.
    if (!chart.withXResolution) RenameTag(path, TIFFTAG_XRESOLUTION, TIFFTAG_XPOSITION);
    if (!chart.withYResolution) RenameTag(path, TIFFTAG_YRESOLUTION, TIFFTAG_YPOSITION);
}

// The field's last byte is not written, so the record must be zeroed first for a path cut at
// kPrnPathSize - 1 to stay terminated.
inline void Copy(char (&field)[kPrnPathSize], const std::filesystem::path& path) {
    std::strncpy(field, path.c_str(), kPrnPathSize - 1);
}

// A job the plug-in accepts: media 15 at 1440 x 720 dpi over the given chart.
inline PRNFILE_INFO ValidJob(const std::filesystem::path& chart, const std::filesystem::path& prnFile) {
    PRNFILE_INFO info;
    // Must precede Copy, which relies on the zeros. It also leaves flags, blackInk, biDirectional
    // and paperCode at 0, the starting point of the header and trailer tests.
    std::memset(&info, 0, sizeof info);
    Copy(info.inputPath, chart);
    Copy(info.prnFilePath, prnFile);
    info.hResolution = 1440;
    info.vResolution = 720;
    info.mediaId = 15;
    info.expand = 4;
    info.hConversion = 1;
    info.version = kPrnVersionCurrent;
    std::strcpy(info.productName, "ORVEX Tresselon");
    return info;
}

// A file that cannot be opened reads as an empty string, so empty content does not prove that the
// file exists.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes can be read back as
    // soon as the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Rgb {
    uint8_t r, g, b;
};

// An 8-bit RGB chart of 720 dpi whose pixel (x, y) is colourAt(x, y).
template <typename ColourAt>
void WriteRgbChart(const std::filesystem::path& path, int width, int rows, ColourAt colourAt) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) std::abort();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 720.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 720.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Refilled for each row, three bytes per pixel: pixel 2 takes bytes 6 to 8.
    std::vector<uint8_t> row(3 * static_cast<size_t>(width));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = colourAt(x, y);
            row[3 * x] = colour.r;
            row[3 * x + 1] = colour.g;
            row[3 * x + 2] = colour.b;
        }
        if (TIFFWriteScanline(tiff, row.data(), y, 0) != 1) std::abort();
    }
    TIFFClose(tiff);
}

// A print file written whole and bound to its path, as during a job, so that the rasterizer's writers
// append to it; Commit publishes it.
class BoundPrintFile {
public:
    explicit BoundPrintFile(const std::filesystem::path& path) : file_(path), binding_(path.string(), file_.stream()) {}
    FILE* stream() const { return file_.stream(); }
    int Commit() { return file_.Commit(); }

private:
    // The order matters: binding_ takes its stream from file_ and, declared later, is destroyed
    // first, while the file still exists.
    plugin::PrintFile file_;
    SpoolBinding binding_;
};

// Runs writer steps over a print file written whole, published when they succeed: the steps' result,
// kRasterCannotOpen when the file cannot be started.
template <typename Steps>
int WriteWhole(const std::filesystem::path& path, Steps steps) {
    plugin::PrintFile file(path);
    if (file.error() != 0) return kRasterCannotOpen;
    const int result = steps(file.stream());
    // A failure of the steps is returned unchanged and skips Commit; a failed Commit becomes
    // kRasterWriteError.
    if (result == kRasterOk && file.Commit() != 0) return kRasterWriteError;
    return result;
}

// Stand-in stages: a pipeline of a fixed size, outputs that append a marker to
// the named file, and a halftone wrapper whose results the test chooses.
struct StandInScript {
    // The stages read these settings at each call, so a test may change them between runs.
    int setupCmResult = 0;
    int runResult = 0;
    int finishResult = 0;
    // Run checks this before runThrowsOther, and both before runResult, so a throw hides the
    // result.
    bool runThrowsInt = false;
    int thrownInt = -1;
    bool runThrowsOther = false;
    bool allocFails = false;
    int width = 64;
    int lines = 10;
    // What the stages saw.
    int setupCmCalls = 0;
    // SetupGrid and SetupCm both append here in call order: one call of each for table 0 leaves
    // {0, 0}.
    std::vector<int> setupTables;
    std::vector<int> intents;
    int dumpLutCalls = 0;
    bool dumpLutWrite = false;
    int dumpLutBinaryCalls = 0;
    int htTypeX = -1;
    int finishCalls = 0;
    int memoryTerms = 0;
    std::string outputName;
    QhrOutputKind outputKind = QhrOutputKind::kNull;
    int outputBits = 0;
    int dotsPerLine = 0;
    // Outputs alive now: raised by the constructor of Output and lowered by its destructor, so 0
    // after a run means each one was released.
    int openOutputs = 0;
    // Copied in Run before it can throw, while the page and colour records are copied in SetupCm.
    // Later calls overwrite them.
    ParaSetCL seenPara;
    PageRecord seenPage;
    ColorRecord seenColor;
};

class StandInStages final : public QhrStages {
public:
    static constexpr char kRasterMarker[] = "<raster data>";

    explicit StandInStages(StandInScript& script) : script_(script), memory_(script), outputs_(script) {
        // Done in the body, when memory_ and outputs_ are already built and can be asked for.
        SetQhrStages(this);
    }
    // Clears the registration whichever instance made it, so only one should live at a time.
    ~StandInStages() override { SetQhrStages(nullptr); }

    QhrEngineMemory& Memory() override { return memory_; }
    QhrOutputs& Outputs() override { return outputs_; }
    std::unique_ptr<QhrInput> MakeInput() override { return std::make_unique<Input>(script_); }
    std::unique_ptr<QhrHalftone> MakeHalftone() override { return std::make_unique<Halftone>(script_); }

private:
    class FakeMemory final : public QhrEngineMemory {
    public:
        explicit FakeMemory(StandInScript& script) : script_(script) {}
        void Init() override {}
        int OpenLog(const std::string&) override { return 0; }
        void Term() override { ++script_.memoryTerms; }
        void ClearFailures() override { armed.clear(); }
        // Makes no allocation fail: MemAlloc with count 3 just stores "MemAlloc:3". For another
        // operation it returns false and leaves armed as it was.
        bool ArmFailure(const std::string& operation, int count) override {
            if (operation != "MemAlloc") return false;
            armed = operation + ":" + std::to_string(count);
            return true;
        }
        std::string armed;

    private:
        StandInScript& script_;
    };

    class Input final : public QhrInput {
    public:
        explicit Input(StandInScript& script) : script_(script) {}
        bool MakeSource(ParaSetCL&, const PageRecord&) override { return true; }
        int MakeChain(ParaSetCL&, PageRecord&, ColorRecord&) override { return 0; }
        int PixelsPerLine() const override { return script_.width; }
        int OutputLineCount() const override { return script_.lines; }
        // The one input step a test can make fail; source and chain succeed regardless of the
        // script.
        bool AllocBuffer() override { return !script_.allocFails; }

    private:
        StandInScript& script_;
    };

    class Output final : public QhrOutput {
    public:
        explicit Output(StandInScript& script) : script_(script) { ++script_.openOutputs; }
        ~Output() override { --script_.openOutputs; }

    private:
        StandInScript& script_;
    };

    class FakeOutputs final : public QhrOutputs {
    public:
        explicit FakeOutputs(StandInScript& script) : script_(script) {}
        bool IsOutputType(int type) const override { return type >= 0 && type <= 9; }
        int OutputColorCount(int) const override { return 4; }
        std::unique_ptr<QhrOutput> MakeOutput(const QhrOutputRequest& request, ParaSetCL&, PageRecord&,
                                              int* created) override {
            script_.outputName = request.name;
            script_.outputKind = request.kind;
            script_.outputBits = request.outputBits;
            script_.dotsPerLine = request.dotsPerLine;
            *created = 1;
            // The marker is written when the output is made, not in Run, so it comes before any
            // failure scripted for Run. Other kinds write nothing.
            if (request.kind == QhrOutputKind::kInterleave) {
                // Through the spool, as the interleave output writes the job's print file.
                if (const SvWriteFn write = open_spool(request.name.c_str())) {
                    // strlen leaves out the closing zero, so 13 bytes are written.
                    write(reinterpret_cast<const uint8_t*>(kRasterMarker), std::strlen(kRasterMarker));
                    close_spool();
                }
            }
            return std::make_unique<Output>(script_);
        }

    private:
        StandInScript& script_;
    };

    class Halftone final : public QhrHalftone {
    public:
        explicit Halftone(StandInScript& script) : script_(script) {}
        void SetupGrid(PageRecord&, int table) override { script_.setupTables.push_back(table); }
        int SetupCm(ColorRecord& color, PageRecord& page, ParaSetCL&, int table) override {
            ++script_.setupCmCalls;
            script_.seenColor = color;
            script_.seenPage = page;
            script_.setupTables.push_back(table);
            script_.intents.push_back(color.intent);
            return script_.setupCmResult;
        }
        int DumpLut(int, bool write) override {
            ++script_.dumpLutCalls;
            script_.dumpLutWrite = write;
            return 0;
        }
        int DumpLutBinary(int) override {
            ++script_.dumpLutBinaryCalls;
            return 0;
        }
        void SetHtTypeX(int value) override { script_.htTypeX = value; }
        // Touches neither input nor output; it only records para and plays back the scripted
        // ending.
        int Run(QhrInput&, QhrOutput&, ParaSetCL& para, char**, int) override {
            script_.seenPara = para;
            if (script_.runThrowsInt) throw script_.thrownInt;
            if (script_.runThrowsOther) throw std::runtime_error("stand-in failure");
            return script_.runResult;
        }
        int Finish() override {
            ++script_.finishCalls;
            return script_.finishResult;
        }

    private:
        StandInScript& script_;
    };

    // A reference, as in the nested classes, so the script must outlive this object and the
    // inputs, outputs and halftones it has made.
    StandInScript& script_;
    FakeMemory memory_;
    FakeOutputs outputs_;
};

}  // namespace front_test
