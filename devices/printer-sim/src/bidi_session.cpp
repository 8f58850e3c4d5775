/*
 * Carries out one channel request at a time against the printer state stored in the folder. Handle
 * checks the request, decodes written bytes into commands, then runs the operation inside
 * PrinterStore::Update, so that it sees and changes the state under the lock. Answers to a write
 * are not returned with it: they collect in pending_, which belongs to the session, until a read
 * fetches them.
 */
#include "devices/printer_sim/bidi.h"

#include <utility>

#include "devices/printer_sim/command_interpreter.h"
#include "devices/printer_sim/printer_model.h"
#include "devices/printer_sim/printer_state.h"

namespace devices::printer_sim {

BidiSession::BidiSession(std::filesystem::path stateFolder) : folder_(std::move(stateFolder)) {}
BidiSession::~BidiSession() = default;

int32_t BidiSession::Handle(uint8_t operation, std::span<const uint8_t> payload, std::vector<uint8_t>& reply) {
    reply.clear();
    if (folder_.empty()) return kBidiNoPrinter;
    if (operation != kOpDeviceId && operation != kOpStatus && operation != kOpWrite && operation != kOpRead)
        return kBidiBadRequest;
    if (payload.size() > kMaxFramePayload) return kBidiBadRequest;
    // A channel in use sits in remote mode: a sequence leaves it with an exit and comes back with REMOTE1,
    // and a query may come alone.
    const std::vector<RemoteCommand> commands =
        operation == kOpWrite ? CommandInterpreter::DecodeChannel(payload.data(), payload.size(), true)
                              : std::vector<RemoteCommand>();
    int32_t result = 0;
    std::string answers;
    // A read takes this path too, although it changes nothing here: it must also fail when the
    // printer is set to give no answer, and its pending bytes then stay for later.
    const int error = PrinterStore(folder_).Update([&](PrinterState& state, std::string& log) {
        if (state.noAnswer) {
            result = kBidiNoAnswer;
            return;
        }
        switch (operation) {
            case kOpDeviceId: {
                const std::string id = DeviceId(state);
                reply.assign(id.begin(), id.end());
                break;
            }
            case kOpStatus:
                reply = ReadStatus(state);
                break;
            case kOpWrite:
                answers = React(state, commands, "channel", &log);
                break;
            default:
                break;
        }
    });
    // The operation may have filled the reply before storing failed.
    if (error != 0) {
        reply.clear();
        return kBidiNoPrinter;
    }
    if (result != 0) {
        reply.clear();
        return result;
    }
    if (operation == kOpWrite) pending_.insert(pending_.end(), answers.begin(), answers.end());
    // A read takes all that has gathered: after writes answered with 30 and 20 bytes it returns
    // 50, and the next read succeeds with none.
    if (operation == kOpRead) reply = std::exchange(pending_, {});
    return 0;
}

}  // namespace devices::printer_sim
