#pragma once
// The engine's link to one printer: it owns the communication library's table, opens and closes a
// channel, reads the printer's status and device id, sends remote-mode command sequences and queries
// over the channel (wrapped in SNMP requests on a network channel), and sends whole sequences as raw
// spooler jobs.
//
// Results are the engine's codes: 0 done, 1 memory, 3 no answer, 4 printer not ready or spooler printer
// not opened, 5 time limit, 7 general failure. In offline mode no printer is involved: every operation
// answers 0 without touching the library or the spooler, and the queries answer fixed values.
//
// The object has no lock: the host and a maintenance worker use it one after the other.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine_core/prn_cmd.h"
#include "engine_core/xbapi_library.h"
#include "platform/spooler.h"

class CStatusReply;

class CXbapiCommand : public IPrnCmd {
public:
    static constexpr size_t kNameRoom = 260;
    static constexpr size_t kEeReadBytes = 73;
    static constexpr uint32_t kQueryTimeLimitMs = 10000;

    CXbapiCommand();
    // Releases the library; an open channel is left to the library's release.
    ~CXbapiCommand() override;
    CXbapiCommand(const CXbapiCommand&) = delete;
    CXbapiCommand& operator=(const CXbapiCommand&) = delete;

    int32_t GetStatus(CStatusReply* reply) override;
    // SN state: "00".."03" give 1..4, another pair leaves the state as it is; offline 2.
    int32_t QuerySnState(int32_t* state) override;
    // EX state: "00" gives 0, another pair its hexadecimal value (at least 1); offline 1.
    int32_t QueryExState(int32_t* state) override;
    int32_t PrintNozzleCheck(uint16_t checkReady, uint16_t rawJob, int32_t* job, uint16_t version) override;
    int32_t CleanHead(uint16_t checkReady, uint8_t kind, uint16_t rawJob, int32_t* job) override;
    int32_t CleanHeadPacket(uint16_t checkReady, uint8_t value, uint16_t rawJob, int32_t* job) override;

    // Loads the library for the driver and printer (not in offline mode): 0, 1 memory, 7 not usable.
    virtual int32_t Initialize(const char* driverName, const char* printerName, uint16_t offline,
                               uint16_t jobFraming);
    // The model name of the printer's device id into output: 0, 3 no model, or a library code.
    virtual int32_t GetDeviceID(const char* printerName, char* output, uint32_t outputSize);
    // Closes an open channel, keeps both names and the packet word, chooses the channel type when none
    // is chosen and opens the channel: 0, 3 no usable channel, 7 no library, or a library code.
    virtual int32_t OpenChannel(const char* printerName, const char* documentName, uint16_t packetWord);
    // Closes the channel and forgets its type, so that the next open chooses again.
    virtual void CloseChannel();
    virtual int32_t GetStatusSized(CStatusReply* reply);
    virtual int32_t PrintNozzleCheckAndVersion(uint16_t checkReady, uint16_t rawJob, int32_t* job);
    virtual int32_t CancelReceive();
    // Mode 0 frames the packet by leaving and re-entering remote mode; mode 1 sends it as a raw job.
    virtual int32_t SendPacket48(uint16_t checkReady, uint16_t mode, int32_t* job);
    virtual int32_t SendPacket41(uint8_t value);
    virtual int32_t SendSnB0Sequence(uint8_t value);
    // Writes exactly kEeWriteDataCount bytes; any other count is refused with 7.
    virtual int32_t WriteEeData(const uint8_t* data, size_t count);
    // One byte at address1, then 64 and 8 bytes from address2: 0, 3 no answer, 7 wrong answer.
    virtual int32_t ReadEeData(uint8_t out[kEeReadBytes], int32_t unused, uint16_t address1,
                               uint16_t address2);
    // AC value: "00" gives 0, another pair its decimal value (at least 1); offline 1.
    virtual int32_t QueryAcValue(int16_t* value);

    void ReleaseLibrary();
    // The channel type to use for the printer: the first usable local entry of the library's list,
    // else the first usable network entry, else 0. A library code on failure; -1 without a library.
    int32_t SelectChannelType(const char* printerName, uint32_t* type);
    // The printer's channel list as the library gives it: 0, 1 memory, 7 no library, or a library code.
    int32_t ListChannels(const char* printerName, std::vector<XbapiChannelEntry>& list);
    int32_t SendCommand(const uint8_t* bytes, size_t count);
    // Sends and waits for the answer; answer must be zeroed by the caller, as the answer's key is looked
    // for in the whole buffer.
    int32_t Transact(const uint8_t* bytes, size_t count, uint8_t* answer, uint32_t answerSize,
                     uint32_t timeLimitMs);
    int32_t SendLocal(const uint8_t* bytes, size_t count);
    int32_t ReceiveLocal(uint8_t* buffer, uint32_t size, uint32_t timeLimitMs);
    // A raw spooler job: 0 when every byte was written, 4 when the printer cannot be opened, else 7.
    // A started job always ends its page and document; the job id is passed back once the write ran.
    int32_t SendRawJob(const char* printerName, const char* documentName, const uint8_t* bytes, size_t count,
                       int32_t* job);
    static int32_t MapLibraryError(int32_t libraryResult) { return ::MapLibraryError(libraryResult); }

    // The network side: commands wrapped in SNMP GetRequests, and plain SNMP reads on a channel of
    // their own.
    int32_t SendSnmpWrapped(const uint8_t* bytes, size_t count);
    int32_t ReceiveNetwork(uint8_t* buffer, uint32_t size, uint32_t timeLimitMs);
    // Bytes received (positive), -15 no library or bad request, -16 not a network printer or the
    // channel would not close, -1 no channel, or a library result.
    int32_t SnmpRequest(const char* printerName, uint8_t* output, uint32_t outputSize,
                        const uint8_t* identifier, size_t length, uint8_t pduType, uint32_t timeLimitMs);
    int32_t BuildSnmpRequest(int32_t channel, const uint8_t* identifier, size_t length, uint8_t pduType);
    int32_t ReceiveSnmpReply(int32_t channel, uint8_t* output, uint32_t outputSize, const uint8_t* identifier,
                             size_t length, uint32_t timeLimitMs);

    // The time limit of each SN, EX and AC query (kQueryTimeLimitMs unless set).
    void SetQueryTimeLimit(uint32_t milliseconds) { queryTimeLimitMs_ = milliseconds; }

    uint32_t ChannelType() const { return channelType_; }
    int32_t ChannelHandle() const { return channel_; }
    bool IsOffline() const { return offline_ != 0; }

protected:
    // The table the object owns; tests put a table of their own here before Initialize.
    std::unique_ptr<CXbapiLibrary>& Library() { return library_; }

    // Runs the status check of the sequences that ask for one: 0 when the printer is ready.
    int32_t CheckReady(uint16_t checkReady);
    // A sequence goes as a raw job with the kept names when rawJob is 1, else over the channel.
    int32_t Dispatch(const uint8_t* bytes, size_t count, uint16_t rawJob, int32_t* job);
    bool JobFraming() const { return jobFraming_ != 0; }
    // The names kept by OpenChannel: the spooler printer and document name of raw jobs.
    const char* PrinterName() const { return printerName_; }
    const char* DocumentName() const { return documentName_; }

private:
    int32_t Query(size_t (IPrnCmd::*put)(uint8_t*, size_t), const char* key, char value[2]);
    int32_t QueryNumber(size_t (IPrnCmd::*put)(uint8_t*, size_t), const char* key, int base,
                        int32_t offlineValue, int32_t& number);
    int32_t ReadStatusBlock(CStatusReply* reply, uint8_t* buffer, uint32_t size);
    int32_t ReadEeBlock(uint16_t address, uint8_t count, uint8_t* out);
    bool HasChannel() const { return library_ && channel_ != 0; }

    std::unique_ptr<CXbapiLibrary> library_;
    uint32_t channelType_ = 0;
    int32_t channel_ = 0;
    char printerName_[kNameRoom] = {};
    char documentName_[kNameRoom] = {};
    uint16_t offline_ = 0;
    uint16_t jobFraming_ = 0;
    uint32_t queryTimeLimitMs_ = kQueryTimeLimitMs;
};

// Second generation: its own cleaning packet and the black-ink-type change.
class CXbapiCommandGQ02 : public CXbapiCommand {
public:
    size_t PutCleaningPacket(uint8_t* out, size_t room, uint8_t value) override;
    // "IK" 02 00 00 value.
    size_t PutInkType(uint8_t* out, size_t room, uint8_t value);
    // ESC @, REMOTE1, IK, exit; never framed by JS and JE.
    int32_t SendInkType(uint16_t checkReady, uint8_t value, uint16_t rawJob, int32_t* job);
};

// Sixth generation: the cleaning packet with class byte 00.
class CXbapiCommandGQ06 : public CXbapiCommandGQ02 {
public:
    size_t PutCleaningPacket(uint8_t* out, size_t room, uint8_t value) override;
};

// Writes a raw job's bytes to the spooler; tests replace it to make a write that takes fewer bytes.
using RawJobWriter =
    std::function<int32_t(platform::spooler::Printer&, const void* data, size_t size, size_t& written)>;
// An empty function restores the spooler's own WritePrinter.
void SetRawJobWriterForTesting(RawJobWriter writer);
// Writes raw-job bytes through the writer above (the spooler's WritePrinter unless a test replaced it).
int32_t WriteRawJobBytes(platform::spooler::Printer& printer, const void* data, size_t size, size_t& written);

// Whether the list offers a channel of the type with all of its usable-flag bits set.
bool IsUsableChannel(const std::vector<XbapiChannelEntry>& list, uint32_t type);
