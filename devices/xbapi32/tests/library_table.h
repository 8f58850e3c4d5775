#pragma once
// The engine's table of the library's twelve entries bound to a library state of the test's own (on a
// test USB bus, say), as the exported entries bind the process's one state. One state is bound at a
// time: the entries are plain functions.

#include <memory>

#include "engine_core/xbapi_command.h"
#include "engine_core/xbapi_library.h"
#include "library.h"

namespace xbapi32::test_support {

class BoundLibrary {
public:
    explicit BoundLibrary(Library& library) {
        current_ = &library;
        library.Initialize();
    }
    ~BoundLibrary() {
        current_->Release();
        current_ = nullptr;
    }
    BoundLibrary(const BoundLibrary&) = delete;
    BoundLibrary& operator=(const BoundLibrary&) = delete;

    static std::unique_ptr<CXbapiLibrary> Table() {
        auto table = std::make_unique<CXbapiLibrary>();
        table->xbInitialize = [] { return current_->Initialize(); };
        table->xbRelease = [] { return current_->Release(); };
        table->xbGetDeviceID = [](int32_t one, const char* printer, char* buffer, uint32_t* size) {
            return current_->GetDeviceId(one, printer, buffer, size);
        };
        table->xbGetAvailableChannel = [](int32_t one, const char* printer, XbapiChannelEntry* list,
                                          uint32_t* size) {
            return current_->GetAvailableChannel(one, printer, list, size);
        };
        table->xbOpenChannel = [](int32_t one, const char* printer, uint32_t type) {
            return current_->OpenChannel(one, printer, type);
        };
        table->xbCloseChannel = [](int32_t channel) { return current_->CloseChannel(channel); };
        table->xbSetOption = [](int32_t channel, uint32_t option, void* value, uint32_t* size) {
            return current_->SetOption(channel, option, value, size);
        };
        table->xbGetOption = [](int32_t channel, uint32_t option, void* value, uint32_t* size) {
            return current_->GetOption(channel, option, value, size);
        };
        table->xbReceiveCancel = [](int32_t channel) { return current_->ReceiveCancel(channel); };
        table->xbGetStatus = [](int32_t channel, uint8_t* buffer, uint32_t* size) {
            return current_->GetStatus(channel, buffer, size);
        };
        table->xbSend = [](int32_t channel, const uint8_t* bytes, uint32_t count) {
            return current_->Send(channel, bytes, count);
        };
        table->xbReceive = [](int32_t channel, uint8_t* buffer, uint32_t* size, uint32_t limitMs) {
            return current_->Receive(channel, buffer, size, limitMs);
        };
        return table;
    }

private:
    static inline Library* current_ = nullptr;
};

// A command object of the engine whose library is the bound state.
template <class Command = CXbapiCommand>
class BoundCommand : public Command {
public:
    BoundCommand() { this->Library() = BoundLibrary::Table(); }
};

}  // namespace xbapi32::test_support
