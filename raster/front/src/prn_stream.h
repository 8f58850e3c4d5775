#pragma once
// The stream steps of the family-A print-file writers: each writer step runs over a stream of the print
// file and throws its result code; the stream is closed on every path.

#include <cerrno>
#include <cstdio>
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

}  // namespace family_a
