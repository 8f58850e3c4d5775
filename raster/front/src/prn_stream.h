#pragma once
// The stream steps of the family-A print-file writers: each writer step runs over a stream of the print
// file and throws its result code; the stream is closed on every path.

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <memory>

#include "create_prn_file.h"
#include "printfile/framing.h"
#include "result_codes.h"

namespace family_a {

// Writes all bytes or throws the byte writer's result.
inline void Write(const printfile::Bytes& bytes, FILE* stream) {
    const int result = WritePrnData(bytes.data(), bytes.size(), stream);
    if (result != kRasterOk) throw result;
}

// Runs one writer step over a stream opened with the mode: kRasterCannotOpen when it does not open,
// a thrown code as the result, anything else thrown as internal, and a failed close as a write failure.
template <typename Step>
int WithStream(const char* path, const char* mode, Step step) {
    std::unique_ptr<FILE, int (*)(FILE*)> stream(std::fopen(path, mode), &std::fclose);
    if (!stream) return kRasterCannotOpen;
    try {
        step(stream.get());
    } catch (int code) {
        return code;
    } catch (...) {
        return kRasterInternal;
    }
    FILE* file = stream.release();
    return std::fclose(file) == 0 ? kRasterOk : WriteFailureResult(errno);
}

// The header of a writer: the job's values first, so that a refused job creates no file, then the
// steps over the new print file.
template <typename Writer, typename Steps>
int WriteNewPrintFile(Writer& writer, const PRNFILE_INFO* info, Steps steps) {
    if (info == nullptr) return kRasterInternal;
    const int named = writer.MakeJobName(info);
    if (named != kRasterOk) return named;
    return WithStream(info->prnFilePath, "wb", steps);
}

// A header block's start: the sync run (which ends in 00 00 00) or 00 00 00 alone, the job-language
// start, ESC @ twice and the remote-mode entry.
inline void AppendHeaderBlockStart(printfile::Bytes& out, bool syncRun) {
    if (syncRun) {
        printfile::AppendSyncRun(out);
    } else {
        printfile::Append(out, {0, 0, 0});
    }
    printfile::AppendJobLanguageStart(out);
    printfile::Append(out, {printfile::ESC, '@', printfile::ESC, '@'});
    printfile::AppendRemoteEnter(out);
}

// ESC ( G (graphics mode), ESC ( U with its five unit bytes and ESC U (1 for one direction).
inline void AppendGraphicsUnitDirection(printfile::Bytes& out, std::initializer_list<uint8_t> unit,
                                        int32_t biDirectional) {
    using printfile::ESC;
    printfile::Append(out, {ESC, '(', 'G', 1, 0, 1, ESC, '(', 'U', 5, 0});
    printfile::Append(out, unit);
    printfile::Append(out, {ESC, 'U', uint8_t(biDirectional == 0 ? 1 : 0)});
}

}  // namespace family_a
