#pragma once
// The printer's reading of command bytes, one interpreter for raw jobs, the bidirectional channel and
// the commands wrapped in SNMP requests: ESC @, the remote-mode frame (ESC ( R ... "REMOTE1" and the
// exit 1B 00 00 00), the two-letter remote commands with their u16 parameter length, the binary packets
// ESC | and ESC } with their packet word, and the ESC 01 "@KJL" preamble of maintenance documents.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/printer_sim/job.h"

namespace devices::printer_sim {

// Names of the frame elements among decoded commands (two-letter commands and "packet" are the others).
inline constexpr const char* kInitCommand = "ESC @";
inline constexpr const char* kEnterRemoteCommand = "REMOTE1";
inline constexpr const char* kExitRemoteCommand = "exit";
inline constexpr const char* kPreambleCommand = "preamble";

bool IsFrameCommand(const RemoteCommand& command);

class CommandInterpreter {
public:
    enum class Context {
        kJob,      // raster data may follow; what is not a command is the caller's to read
        kChannel,  // nothing but commands: unknown bytes are skipped
    };
    enum class Step {
        kDecoded,     // one element read (a command, a frame element, or padding)
        kNotCommand,  // job context: the bytes at the position are raster data or another escape
        kTruncated,   // the element runs past the end of the bytes
        kBad,         // job context: bytes that no command starts with
    };

    CommandInterpreter(Context context, bool remote) : context_(context), remote_(remote) {}

    // Reads one element at data[at], moves `at` past it and appends what it decoded to `out`. In the
    // channel context unknown bytes are skipped one at a time and reported as kDecoded.
    Step Next(const uint8_t* data, size_t size, size_t& at, std::vector<RemoteCommand>& out);

    // Every element of the bytes, in the channel context; a truncated tail ends the reading.
    static std::vector<RemoteCommand> DecodeChannel(const uint8_t* data, size_t size, bool remote);

    bool remote() const { return remote_; }
    const char* lastProblem() const { return problem_; }

private:
    Step Remote(const uint8_t* data, size_t size, size_t& at, std::vector<RemoteCommand>& out);
    Step Outside(const uint8_t* data, size_t size, size_t& at, std::vector<RemoteCommand>& out);
    Step Problem(const char* what, Step step, size_t& at);

    Context context_;
    bool remote_;
    const char* problem_ = "";
};

}  // namespace devices::printer_sim
