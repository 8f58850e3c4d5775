#pragma once
// First generation's command object: fixed SN and EX answers, its own cleaning packet, the maintenance
// documents of the automatic nozzle check sent as raw spooler documents in parts, and the control
// channel that cancels a job inside the printer.
//
// A document is written to the printer named by OpenChannel, under the kept document name, a space and
// the document's own name. Its first part opens the printer and starts the document and a page (the
// job id is passed back then); its last part ends them. A document that fails after it was started is
// cancelled, so the spooler never keeps an open job that blocks the queue.
//
// Results: 0 done, 2 the print file cannot be loaded, 3 the spooler document cannot be started or the
// printer offers no control channel, 7 a failed or short write or another failure. Offline every
// operation answers 0 at once with job id 0.

#include <cstddef>
#include <cstdint>

#include "engine_core/xbapi_command.h"
#include "platform/spooler.h"

// The first generation's cleaning packet has class byte 00, like the sixth generation's.
inline constexpr PacketForm kCleaningPacketGQ01 = kCleaningPacketGQ06;

class CXbapiCommandGQ01 : public CXbapiCommand {
public:
    // The channel type of the control channel.
    static constexpr uint32_t kControlChannel = ::kControlChannel;

    // State 1 and result 0 at all times.
    int32_t QuerySnState(int32_t* state) override;
    // State 0 and result 0 at all times.
    int32_t QueryExState(int32_t* state) override;
    size_t PutCleaningPacket(uint8_t* out, size_t room, uint8_t value) override;

    // Documents; rawJob must be 1 (the documents exist only as spooler documents), else 7.
    // Pattern 1 or 2 with its print file between the document's first and last part.
    int32_t PrintColorNozzleCheck(uint16_t pattern, const char* printFile, uint16_t rawJob, int32_t* job);
    int32_t PrintHeadCleaning(uint8_t kind, uint16_t rawJob, int32_t* job);
    int32_t PrintSetPaper(uint8_t paper, uint16_t rawJob, int32_t* job);
    int32_t PrintInkMarkSensorCheck(uint16_t rawJob, int32_t* job);
    int32_t PrintVersion(uint16_t rawJob, int32_t* job);
    int32_t PrintAutoNozzleCheckFinish(uint16_t rawJob, int32_t* job);

    // Sends the rs command over the printer's control channel: 0, 3 no usable control channel, 7 no
    // library, or a library code.
    int32_t CancelInPrinter(const char* printerName);

    // Whether a spooler document of this object is being written.
    bool HasOpenDocument() const { return document_.IsOpen(); }

private:
    int32_t StartDocument(const char* ownName, int32_t* job);
    int32_t WritePart(const uint8_t* bytes, size_t count);
    int32_t EndDocument();
    void CancelDocument();
    // A document of one part that both starts and ends it.
    int32_t PrintSinglePart(const char* ownName, const uint8_t* bytes, size_t count, uint16_t rawJob,
                            int32_t* job);

    // The spooler printer of the document being written; closed when none is.
    platform::spooler::Printer document_;
    int32_t documentJob_ = 0;
};
