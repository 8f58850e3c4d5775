#pragma once
// A document being written to one back-end's printer.

#include <cstddef>
#include <cstdint>

namespace platform::spooler {

class JobSession {
public:
    virtual ~JobSession() = default;
    virtual int32_t jobId() const = 0;
    // Takes up to size bytes of the document; written tells how many.
    virtual int32_t Write(const void* data, size_t size, size_t& written) = 0;
    // The document is complete: deliver it.
    virtual int32_t Finish() = 0;
    // The job was deleted: stop at once, deliver nothing more.
    virtual void Abort() = 0;
};

}  // namespace platform::spooler
