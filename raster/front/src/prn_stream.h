#pragma once
// The stream steps of the family-A print-file writers: each writer step runs over the print file's stream
// and throws its result code.

#include <cstdio>
#include <initializer_list>

#include "create_prn_file.h"
#include "printfile/framing.h"
#include "result_codes.h"

namespace family_a {

// Writes all bytes or throws the byte writer's result.
inline void Write(const printfile::Bytes& bytes, FILE* stream) {
    const int result = WritePrnData(bytes.data(), bytes.size(), stream);
    if (result != kRasterOk) throw result;
}

// Runs one writer step over the job's print-file stream: kRasterCannotOpen without a stream, a thrown
// code as the result, anything else thrown as internal. The stream is the job's: it stays open.
template <typename Step>
int WithStream(FILE* stream, Step step) {
    if (stream == nullptr) return kRasterCannotOpen;
    try {
        step(stream);
    } catch (int code) {
        return code;
    } catch (...) {
        return kRasterInternal;
    }
    return kRasterOk;
}

// The header of a writer: the job's values first, so that a refused job writes nothing, then the
// steps over the print file's stream.
template <typename Writer, typename Steps>
int WriteNewPrintFile(Writer& writer, const PRNFILE_INFO* info, FILE* stream, Steps steps) {
    if (info == nullptr) return kRasterInternal;
    const int named = writer.MakeJobName(info);
    if (named != kRasterOk) return named;
    return WithStream(stream, steps);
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
