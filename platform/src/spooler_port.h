#pragma once
// Delivery of a machine-root queue's raw jobs to its port (see spooler.h for the
// port forms).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform::spooler {

class PortWriter {
public:
    virtual ~PortWriter() = default;
    // Sends all size bytes or fails (kWriteFault).
    virtual int32_t Write(const void* data, size_t size) = 0;
    // The job is complete: publish the file, or end the connection and wait for
    // the printer to close its side.
    virtual int32_t Finish() = 0;
    // Drops the job: no file appears, a connection is cut.
    virtual void Abort() = 0;
};

// Opens the port for job jobId: kSuccess, kUnknownPort or kNotReady.
int32_t OpenPort(std::string_view port, int32_t jobId, std::unique_ptr<PortWriter>& writer);

}  // namespace platform::spooler
