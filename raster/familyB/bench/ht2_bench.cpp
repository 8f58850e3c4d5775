// Speed of family B's method-2 kernels on one plane of a full-width two-line band of a 24-inch
// line (720 dots an inch at H = V, 1440 at H = 2V, 2880 at H = 4V), on the luminance and the 16-bit
// path, and of a whole method-2 page: an A4 chart of 16-bit ramps at 720 x 720 through the engine
// over the authored resources, for eight and ten inks. Reports pixels per second. Built, not run by
// ctest.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_top.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "engine/shift_register.h"
#include "familyB/ht2_kernels.h"
#include "familyB/library.h"

namespace {

// One plane's band: a 64 x 64 matrix, textured ramps, level tables of rising triples.
struct PlaneBand {
    // Fills every input once, so that Run hands the kernel ready-made data. The width must be
    // even, because the pixel loop below writes x and x + 1 together.
    explicit PlaneBand(int32_t width) : object(std::make_unique<familyB::Ht2Object>()), width(width) {
        // The unsigned product wraps, and the shift keeps its top 12 bits, so the remainder gives
        // scattered thresholds from 0 to 4079: i = 1 gives 2531.
        for (int32_t i = 0; i < 64 * 64; ++i)
            matrix.push_back(static_cast<int16_t>((i * 2654435761u >> 20) % 4080));
        // The first two entries are repeated after the 4096th. Both must be in place before data()
        // is stored in the object below, since a later push_back could move the storage and leave
        // that pointer stale.
        matrix.push_back(matrix[0]);
        matrix.push_back(matrix[1]);
        familyB::Ht2Object& o = *object;
        o.dither = {64, 64, 0, 2, 0, {}, matrix.data()};
        o.bandWidth = width;
        for (int32_t i = 0; i < 256; ++i) o.ratioCurve[i] = 1800 + 4 * i;
        // Of the five zones only index 2 covers pixels, the whole width; the others are empty. The
        // object gets its own copy, while Run passes this array.
        for (auto& z : zones) z = {0, 0, 0, 1};
        zones[2] = {0, width, width, 1};
        std::copy(zones, zones + 5, o.zones);
        wide.resize(65536);
        // The division by 16 comes first, so c runs from 0 to 4079. At v = 32768, c is 2040 and
        // the triple is {4080, 4080, 2040}: the first value saturates from c = 1360, the second
        // from 2040.
        for (int32_t v = 0; v < 65536; ++v) {
            const int32_t c = v / 16 * 4080 / 4096;
            wide[v] = {std::min(3 * c, 4080), std::min(2 * c, 4080), c};
        }
        // Only the middle 256 of the 768 triples are filled; the rest stay zero. The one-bit table
        // holds two runs of 256, the c values and then the b values. The factor 257 spreads a byte
        // over 16 bits, so 255 reads wide[65535].
        grey2.assign(768, {});
        grey1.assign(512, 0);
        for (int32_t v = 0; v < 256; ++v) {
            grey2[256 + v] = wide[v * 257];
            grey1[v] = wide[v * 257].c;
            grey1[256 + v] = wide[v * 257].b;
        }
        for (int32_t x = 0; x < width; x += 2) {
            const auto level = [&](int32_t l, int32_t p) {
                return static_cast<uint32_t>((p * 255 / width + l * 7 + p % 13) % 256);
            };
            grey.push_back(level(0, x) << 24 | level(0, x + 1) << 16 | level(1, x) << 8 | level(1, x + 1));
            samples.push_back(level(0, x) * 257 << 16 | level(0, x + 1) * 257);
            samples.push_back(level(1, x) * 257 << 16 | level(1, x + 1) * 257);
        }
        // Half a byte a pixel plus 8 is enough for either depth: two bits a dot at width 17280
        // need 4320 bytes of the 8648.
        for (auto& line : lines) line.assign(static_cast<size_t>(width) / 2 + 8, 0);
        // The 64 spare entries are the margins around the row: Run passes pointers 30 entries in,
        // which leaves 30 before the first pixel and 34 after the last.
        errorA.assign(static_cast<size_t>(width) + 64, 0);
        errorB = errorA;
        RandomSeed(&o.random);
    }

    // Runs the kernel once over the band. The two words start at zero on each call, but the error
    // rows and the object are not reset here, so whatever a kernel leaves in them carries into the
    // next iteration.
    void Run(familyB::Ht2Kernel kernel, bool sixteenBit, int32_t bits) {
        uint32_t words[2] = {0, 0};
        uint8_t* out[2] = {lines[0].data(), lines[1].data()};
        // The table goes through an untyped pointer, so the flags must fit the kernel: 16-bit
        // kernels get 65536 triples at either depth, the others triples for two bits and plain
        // integers for one.
        const void* levels = sixteenBit  ? static_cast<const void*>(wide.data())
                             : bits == 2 ? static_cast<const void*>(grey2.data())
                                         : static_cast<const void*>(grey1.data());
        const familyB::Ht2KernelCall call{
            object.get(),
            zones,
            words,
            levels,
            1,
            0,
            -4,
            reinterpret_cast<const int32_t*>(sixteenBit ? samples.data() : grey.data()),
            out,
            errorB.data() + 30,
            errorA.data() + 30,
            {nullptr, nullptr, nullptr},
            0};
        kernel(call);
    }

    std::unique_ptr<familyB::Ht2Object> object;
    int32_t width;
    std::vector<int16_t> matrix;
    familyB::Ht2KernelZone zones[5];
    std::vector<familyB::Ht2LevelTriple> wide;
    std::vector<familyB::Ht2LevelTriple> grey2;
    std::vector<int32_t> grey1;
    std::vector<uint32_t> grey;
    std::vector<uint32_t> samples;
    std::vector<uint8_t> lines[2];
    std::vector<int32_t> errorA;
    std::vector<int32_t> errorB;
};

// The band is built before the timed loop, so its setup is not measured. Each iteration counts two
// lines of width pixels.
void Kernel(benchmark::State& run, familyB::Ht2Kernel kernel, bool sixteenBit, int32_t bits, int32_t width) {
    PlaneBand band(width);
    for (auto _ : run) band.Run(kernel, sixteenBit, bits);
    run.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(run.iterations()) * 2 * width, benchmark::Counter::kIsRate);
}

// An A4 page (210 x 297 mm) at 720 x 720 of 16-bit ramps, one band a line pair.
void Page(benchmark::State& run, int32_t inks, int32_t bits) {
    // The library and the resource pattern are set before EngineOpen, which depends on them to
    // find the method-2 tables.
    familyB::InstallLibrary();
    SetResourcePattern(FAMILYB_METHOD2_RESOURCES, "Nir%03d.bin");
    // 210 mm at 720 dots an inch is 5952.8 dots and 297 mm is 8418.9, both rounded down. The
    // height is even, so the loop in steps of two ends on a full line pair.
    constexpr int32_t kWidth = 5952;
    constexpr int32_t kHeight = 8418;
    MemInit();
    CmAdjustParam adjust{0, 0, 220, 0, 0, 0, 0, 0, 0};
    CmParam cm{};
    cm.intent = kCmIntentTextConfigured;
    // The sub-type, input kind and ink-set type change together with the ink count. The colour
    // engine accepts ink-set type 16 only with ten channels and type 9 only with eight.
    cm.cmSubType = inks == 10 ? 0 : 1;
    cm.adjustment = &adjust;
    HalftoneParam param{};
    param.mode = 1;
    param.inputKind = inks == 10 ? 10 : 9;
    param.inkSetType = inks == 10 ? 16 : 9;
    param.hRes = param.vRes = 720;
    param.outputBits = bits;
    param.lineCapacity = kWidth;
    const int token = 0;
    const EngineParams params{0, &cm, 0, nullptr, 0, &param, 0, 0, &token};
    EngineContext* context = nullptr;
    if (EngineOpen(&context, kEngineApiVersion, &params) != 0) {
        run.SkipWithError("the method-2 resources do not open");
        return;
    }
    // Samples are interleaved by pixel, two bytes each in little-endian order: ink c of pixel x
    // sits at byte 2 * (x * inks + c). The page repeats this one line throughout.
    std::vector<uint8_t> line(2 * static_cast<size_t>(inks) * kWidth);
    for (int32_t x = 0; x < kWidth; ++x) {
        for (int32_t c = 0; c < inks; ++c) {
            HtWriteLe16(line.data() + 2 * (static_cast<size_t>(x) * inks + c),
                        static_cast<uint16_t>((x * 11 + c * 4099) % 65536));
        }
    }
    // The pitch is 752 bytes for one bit and 1496 for two. Each of the two output lines has room
    // for ten planes, also when only eight inks are printed.
    const int32_t pitch = kWidth * bits / 8 + 8;
    std::vector<uint8_t> out(2 * 10 * static_cast<size_t>(pitch));
    const uint8_t* in[2] = {line.data(), line.data()};
    uint8_t* outs[2] = {out.data(), out.data() + 10 * pitch};
    // One iteration is a whole page of 4209 bands. The reset after it lets the next iteration
    // begin again at y = 0.
    for (auto _ : run) {
        for (int32_t y = 0; y < kHeight; y += 2)
            EngineBand(context, in, outs, pitch, 0, kWidth, 0, 2, y, 0, 0);
        EngineResetPage(context);
    }
    EngineClose(context);
    MemTerm();
    run.counters["pixels/s"] = benchmark::Counter(static_cast<double>(run.iterations()) * kWidth * kHeight,
                                                  benchmark::Counter::kIsRate);
}

void Register() {
    struct Entry {
        const char* name;
        familyB::Ht2Kernel kernel;
        bool sixteenBit;
        int32_t bits;
        int32_t dpi;
    };
    // The flag and depth of an entry pick the level table and so must match its kernel; dpi sets
    // the width, for example 24 * 2880 = 69120 pixels at H = 4V.
    const Entry entries[] = {
        {"Ht2Screen1Bit", familyB::Ht2Screen1Bit, false, 1, 720},
        {"Ht2Screen1BitDeep", familyB::Ht2Screen1BitDeep, true, 1, 720},
        {"Ht2Screen2Bit", familyB::Ht2Screen2Bit, false, 2, 720},
        {"Ht2Screen2BitColour", familyB::Ht2Screen2BitColour, true, 2, 720},
        {"Ht2Diffuse1Bit1x1", familyB::Ht2Diffuse1Bit1x1, false, 1, 720},
        {"Ht2Diffuse1Bit1x1Deep", familyB::Ht2Diffuse1Bit1x1Deep, true, 1, 720},
        {"Ht2Mixed1Bit1x1", familyB::Ht2Mixed1Bit1x1, false, 1, 720},
        {"Ht2Mixed1Bit1x1Deep", familyB::Ht2Mixed1Bit1x1Deep, true, 1, 720},
        {"Ht2Diffuse1Bit2x1", familyB::Ht2Diffuse1Bit2x1, false, 1, 1440},
        {"Ht2Diffuse1Bit2x1Deep", familyB::Ht2Diffuse1Bit2x1Deep, true, 1, 1440},
        {"Ht2Mixed1Bit2x1", familyB::Ht2Mixed1Bit2x1, false, 1, 1440},
        {"Ht2Mixed1Bit2x1Deep", familyB::Ht2Mixed1Bit2x1Deep, true, 1, 1440},
        {"Ht2Diffuse2Bit1x1", familyB::Ht2Diffuse2Bit1x1, false, 2, 720},
        {"Ht2Diffuse2Bit1x1Deep", familyB::Ht2Diffuse2Bit1x1Deep, true, 2, 720},
        {"Ht2Diffuse2Bit2x1Grey", familyB::Ht2Diffuse2Bit2x1Grey, false, 2, 1440},
        {"Ht2Diffuse2Bit2x1Colour", familyB::Ht2Diffuse2Bit2x1Colour, true, 2, 1440},
        {"Ht2Diffuse2Bit4x1Grey", familyB::Ht2Diffuse2Bit4x1Grey, false, 2, 2880},
        {"Ht2Diffuse2Bit4x1Colour", familyB::Ht2Diffuse2Bit4x1Colour, true, 2, 2880},
    };
    for (const Entry& e : entries) {
        // The capture copies the entry. The benchmarks run after Register has returned, when the
        // local array no longer exists, so a capture by reference would dangle.
        benchmark::RegisterBenchmark(
            e.name, [=](benchmark::State& run) { Kernel(run, e.kernel, e.sixteenBit, e.bits, 24 * e.dpi); });
    }
    for (const int32_t inks : {8, 10}) {
        for (const int32_t bits : {1, 2}) {
            const std::string name =
                "Method2PageA4Ink" + std::to_string(inks) + "Bits" + std::to_string(bits);
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& run) {
                Page(run, inks, bits);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The entries are registered at run time, so this has to come before RunSpecifiedBenchmarks.
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
