// The halftone run of the wrapper: the halftone object, the dot-count log, the dot counter and the
// line loop, repeated as the parameter set asks.

#include <cstdio>
#include <ctime>
#include <memory>

#include "dots/count_dot.h"
#include "halftone_cl.h"
#include "input/input_chain.h"
#include "output/output.h"
#include "output/output_type.h"
#include "oxht.h"
#include "platform/own_files.h"

namespace {

using LogFile = std::unique_ptr<FILE, int (*)(FILE*)>;

// Null for other input kinds, which turns the log off.
const char* DotLogName(int inputKind) {
    switch (inputKind) {
        case kInputTiff:
            return "duty_tif.txt";
        case kInputPattern:
            return "duty_pat.txt";
        case kInputConstant:
            return "duty_con.txt";
        default:
            return nullptr;
    }
}

// The log is optional: a null result, whether unwanted or not openable, does not stop the run.
// Text is appended, so earlier runs stay in the file, and the command line is written before
// halftoning starts.
LogFile OpenDotLog(const ParaSetCL& para, char** argv, int argc) {
    LogFile log(nullptr, fclose);
    const char* name = para.countDotFileOut == 1 ? DotLogName(para.inputKind) : nullptr;
    if (!name) return log;
    log.reset(platform::OpenOwnStream(name, "a+"));
    if (!log) {
        std::fprintf(stderr, "Count Dot File %s can not open\n", name);
        return log;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(log.get(), "%02d-%02d-%02d %2d:%02d:%02d  %s", local.tm_year, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                 argc > 0 && argv[0] ? argv[0] : "");
    for (int i = 1; i < argc && argv[i]; ++i) std::fprintf(log.get(), " %s", argv[i]);
    std::fputc('\n', log.get());
    return log;
}

// The order of the tests matters: countDotMode 2 wins over everything, and one-bit output is
// settled before vdotFlag is looked at. Any exception becomes null, which Run reports as
// kOxhtFailed.
std::unique_ptr<CountDotCL> MakeCounter(const ParaSetCL& para, const HalftoneParam& param) {
    const int type = param.inkSetType;
    const size_t stride = static_cast<size_t>(std::max(para.lineBytes, 0));
    const int width = param.lineCapacity;
    const int offset = para.outBitOfs;
    try {
        if (para.countDotMode == 2)
            return std::make_unique<CountDot4pCL>(type, stride, width, offset, para.countdot2);
        if (param.outputBits == 1) return std::make_unique<CountDotCL>(type, stride, width, offset);
        if (para.vdotFlag) {
            return std::make_unique<VarCCountDotCL>(type, stride, width, offset, para.vdotSmall,
                                                    para.vdotMiddle);
        }
        if (param.outputBits == 4) return std::make_unique<B4K7CountDotCL>(type, stride, width, offset);
        return std::make_unique<VarCountDotCL>(type, stride, width, offset);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

int Oxht26::Run(InputChainCL* input, OutputCL* output, const ParaSetCL& para, char** argv, int argc) {
    // The record is filled only by SetupCm, so that must have come first. Both checks stand before
    // the handle is created, so these returns have nothing to release.
    if (!halftoneParamSet_) return kOxhtNoParam;
    if (!input || !output) return kOxhtFailed;
    HalftoneObject* handle = nullptr;
    CmOutput* outputs[2] = {outputs_[0], outputs_[1]};
    if (!get_zavo_resource(&halftoneParam_, outputs, para, &handle)) return kOxhtFailed;
    LogFile log = OpenDotLog(para, argv, argc);
    std::unique_ptr<CountDotCL> counter = MakeCounter(para, halftoneParam_);
    if (!counter) {
        // The handle is a raw pointer, so each way out from here on must delete it.
        HalftoneDelete(handle);
        return kOxhtFailed;
    }
    OutputType type;
    // An ink set type that is not recognised gives 0 colours and does not stop the run.
    const int colours = type.Set(halftoneParam_.inkSetType) ? type.Channels() : 0;
    auto loop = std::make_unique<HalftoneCL>();
    loop->Init(halftoneParam_, para, handle, input, output, counter.get(), colours);

    int result = kOxhtOk;
    int64_t halftoneTicks = 0, totalTicks = 0, sumHalftone = 0, sumTotal = 0;
    // dmmyExec adds one run to the repeats: set, with repeatCount 3, it makes 4. With neither, the
    // loop is skipped, but the output is still closed and the log still gets its time line.
    const int runs = (para.dmmyExec != 0 ? 1 : 0) + std::max(para.repeatCount, 0);
    for (int run = 0; run < runs && result == kOxhtOk; ++run) {
        int32_t status = 0;
        // All runs share the same loop object, handle, input and output. The first failure ends
        // the repetition, and the times of the failed run still enter the sums.
        const int loopResult = loop->Run(&status, &halftoneTicks, &totalTicks);
        if (loopResult == HalftoneCL::kLibraryFailed) {
            std::fprintf(stderr, "Error %xh in Halftone() line %d\n", static_cast<unsigned>(status),
                         loop->linesDone());
            result = kOxhtFailed;
        } else if (loopResult == HalftoneCL::kOutputFailed && output->DiskFull()) {
            std::fputs("\nDisk full: the print file could not be written\n", stderr);
            result = kOxhtDiskFull;
        } else if (loopResult == HalftoneCL::kOutputFailed) {
            std::fputs("\nMemory error in output_cl.Out error\n", stderr);
            result = kOxhtFailed;
        } else if (loopResult == HalftoneCL::kInputFailed) {
            std::fprintf(stderr, "Input read error after line %d\n", loop->linesDone());
            result = kOxhtReadFailed;
        }
        sumHalftone += halftoneTicks;
        sumTotal += totalTicks;
    }
    try {
        // Reached after a failed run too, so the output is closed either way.
        output->Close();
    } catch (int) {
        // An output whose close failure the driver maps itself gets the thrown code unchanged; the
        // halftone object is released first either way.
        if (para.closeUnguarded) {
            HalftoneDelete(handle);
            throw;
        }
        // A close failure never hides an earlier error; a full disk is told apart from other
        // causes.
        if (result == kOxhtOk) result = output->DiskFull() ? kOxhtDiskFull : kOxhtCloseFailed;
    }
    const int32_t deleted = HalftoneDelete(handle);
    // A delete failure counts only if all went well before. The time line is left out in that case
    // alone, so a run that failed earlier still logs its times, converted from milliseconds: 12340
    // prints as 12.34.
    if (result == kOxhtOk && deleted != 0) {
        std::fprintf(stderr, "\nHalftoneDelete error. error code == %xh\n", static_cast<unsigned>(deleted));
        result = kOxhtFailed;
    } else if (log) {
        std::fprintf(log.get(), "Used time : %3.2f    ht_time : %3.2f\n\n", sumTotal / 1000.0,
                     sumHalftone / 1000.0);
    }
    return result;
}
