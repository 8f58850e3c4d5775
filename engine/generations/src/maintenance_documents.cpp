// The bytes of the first generation's maintenance documents. Every document opens with the preamble
// that takes the printer out of packet mode and names the job language; the commands follow it.

#include <array>
#include <cstring>
#include <span>

#include "engine_core/command_buffer.h"
#include "engine_generations/prn_file.h"
#include "engine_generations/xbapi_command_gq01.h"

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kNoPrintFile = 2;
constexpr int32_t kGeneralFailure = 7;

constexpr size_t kDocumentRoom = 512;
// The preamble takes 27 of these bytes, which leaves 101 for the job start, the cleaning command
// and the job end.
constexpr size_t kCleaningRoom = 128;

using Document = CommandBuffer<kDocumentRoom>;

// Five control bytes, then 12 characters up to the first newline and 10 up to the second: 5 + 12 +
// 10 = 27. The characters are listed singly so that no terminating zero joins the array, since
// PutBytes copies its whole size into the document.
constexpr uint8_t kPreamble[] = {0x00, 0x00, 0x00, 0x1B, 0x01, '@', 'K', 'J', 'L', ' ', '1', '2', '8', '4',
                                 '.',  '4',  '\n', '@',  'K',  'J', 'L', ' ', ' ', ' ', ' ', ' ', '\n'};
static_assert(sizeof kPreamble == 27);

// Fixed bytes, all or nothing as the builders do.
size_t PutBytes(uint8_t* out, size_t room, std::span<const uint8_t> bytes) {
    // Nothing is written when the bytes do not fit, so a command is never cut in half. An empty
    // span would give 0 as well, so callers pass at least one byte.
    if (room < bytes.size()) return 0;
    std::memcpy(out, bytes.data(), bytes.size());
    return bytes.size();
}

template <size_t N>
void AddPreamble(CommandBuffer<N>& d) {
    d += PutBytes(d.At(), d.Room(), kPreamble);
}

template <size_t N>
void AddRemote(CommandBuffer<N>& d, const char letters[2], std::initializer_list<uint8_t> parameters) {
    // The span points into the caller's braces, which live only until the calling statement ends;
    // it is good for this call and must not be kept.
    d += IPrnCmd::PutRemote(d.At(), d.Room(), letters,
                            std::span<const uint8_t>(parameters.begin(), parameters.size()));
}

template <size_t N>
void AddBytes(CommandBuffer<N>& d, std::initializer_list<uint8_t> bytes) {
    d += PutBytes(d.At(), d.Room(), std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

// ESC @, ESC @, REMOTE1, JS: how every document starts its job.
template <size_t N>
void AddJobStart(IPrnCmd& c, CommandBuffer<N>& d) {
    // At() and Room() are asked anew for every command, because each += moves the end of the data.
    // The printer is left in remote mode here, so callers can add remote commands directly but
    // must add an exit before any ESC command.
    d += c.PutInit(d.At(), d.Room());
    d += c.PutInit(d.At(), d.Room());
    d += c.PutEnterRemote(d.At(), d.Room());
    d += c.PutJobStart(d.At(), d.Room());
}

// [ESC @, ESC @,] REMOTE1, JE, exit: how every document ends its job.
template <size_t N>
void AddJobEnd(IPrnCmd& c, CommandBuffer<N>& d, bool reset) {
    // Callers have already left remote mode, so the resets stand outside it and REMOTE1 is entered
    // afresh for JE.
    if (reset) {
        d += c.PutInit(d.At(), d.Room());
        d += c.PutInit(d.At(), d.Room());
    }
    d += c.PutEnterRemote(d.At(), d.Room());
    d += c.PutJobEnd(d.At(), d.Room());
    d += c.PutExitRemote(d.At(), d.Room());
}

int32_t Offline(int32_t* job) {
    // Id 0 means that there is no job to follow or cancel; CancelSpoolerJob returns at once on it.
    if (job != nullptr) *job = 0;
    return kDone;
}

}  // namespace

// Sends one spooler document in three parts: the opening commands, the pattern file as it is, and
// the closing commands. RunAutoCheck reaches it through SendNozzleCheckJob, and MonitorNozzleCheck
// then reads the sensor's verdict.
int32_t CXbapiCommandGQ01::PrintColorNozzleCheck(uint16_t pattern, const char* printFile, uint16_t rawJob,
                                                 int32_t* job) {
    if (IsOffline()) return Offline(job);
    // Tested after the offline answer, so an offline call succeeds with job 0 whatever its
    // arguments are.
    if (rawJob != 1 || (pattern != 1 && pattern != 2)) return kGeneralFailure;

    Document first;
    AddPreamble(first);
    AddJobStart(*this, first);
    first += PutExitRemote(first.At(), first.Room());
    first += PutEnterRemote(first.At(), first.Room());
    first += PutNozzleCheck(first.At(), first.Room(), 0);
    first += PutExitRemote(first.At(), first.Room());

    // The pattern's verdict the sensor is to report: 5 for pattern 1, 6 for pattern 2.
    Document last;
    // This part follows the bytes of the pattern file, so it resets first instead of relying on
    // the mode the file leaves behind.
    last += PutInit(last.At(), last.Room());
    last += PutInit(last.At(), last.Room());
    last += PutEnterRemote(last.At(), last.Room());
    last += PutNozzleCheck(last.At(), last.Room(), pattern == 1 ? 5 : 6);
    last += PutExitRemote(last.At(), last.Room());
    AddJobEnd(*this, last, true);
    // Both parts are checked before StartDocument, so a failure up to here leaves no document to
    // cancel.
    if (!first.Complete() || !last.Complete()) return kGeneralFailure;

    if (const int32_t started = StartDocument("ColorNozzleCheck", job); started != kDone) return started;
    if (const int32_t written = WritePart(first.Data(), first.Size()); written != kDone) {
        CancelDocument();
        return written;
    }
    // From here on the started document is cancelled on every failure: left open, it would hold the
    // printer's queue.
    CPrnFile file;
    // A null path is stored as empty and then fails in Load. Every cause ends in the same code: a
    // path that is too long gives 3 and a file that is too large gives 1, but the caller gets 2
    // for both.
    if (file.SetPath(printFile) != kDone || file.Load() != kDone) {
        CancelDocument();
        return kNoPrintFile;
    }
    if (const int32_t written = WritePart(file.Data(), file.Size()); written != kDone) {
        CancelDocument();
        return written;
    }
    if (const int32_t written = WritePart(last.Data(), last.Size()); written != kDone) {
        CancelDocument();
        return written;
    }
    return EndDocument();
}

// The kind goes into the cleaning command without a check here; the automatic check passes its
// operation value. Only the raw-job choice and the sending are left to PrintSinglePart.
int32_t CXbapiCommandGQ01::PrintHeadCleaning(uint8_t kind, uint16_t rawJob, int32_t* job) {
    CommandBuffer<kCleaningRoom> d;
    AddPreamble(d);
    AddJobStart(*this, d);
    d += PutCleaning(d.At(), d.Room(), kind);
    d += PutExitRemote(d.At(), d.Room());
    AddJobEnd(*this, d, false);
    if (!d.Complete()) return kGeneralFailure;
    return PrintSinglePart("HeadCleaning", d.Data(), d.Size(), rawJob, job);
}

// Only the last byte of the MI command depends on the paper; all other parameters are fixed.
// RunAutoCheck sends this document first and notes in paperSet_ that a finish document is owed.
int32_t CXbapiCommandGQ01::PrintSetPaper(uint8_t paper, uint16_t rawJob, int32_t* job) {
    Document d;
    AddPreamble(d);
    AddJobStart(*this, d);
    AddRemote(d, "SN", {0x00});
    AddRemote(d, "PP", {0x00, 0x01, 0xFF});
    AddRemote(d, "MI", {0x00, 0x01, 0x00, paper});
    AddRemote(d, "DP", {0x00, 0x00});
    AddRemote(d, "US", {0x00, 0x00, 0x00});
    AddRemote(d, "US", {0x00, 0x01, 0x00});
    AddRemote(d, "US", {0x00, 0x02, 0x01});
    // The ESC commands below are not remote commands, so remote mode has to end first.
    d += PutExitRemote(d.At(), d.Room());
    AddBytes(d, {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01});
    AddBytes(d, {0x1B, 0x28, 0x6D, 0x01, 0x00, 0x40});
    d += PutInit(d.At(), d.Room());
    // ESC 3 sets the line spacing, here to 0x52 = 82 units, for the single line feed that follows,
    // and ESC 2 returns to the default spacing. It has to come after the reset, which would
    // otherwise undo it.
    AddBytes(d, {0x1B, 0x33, 0x52});
    d += PutLineFeed(d.At(), d.Room());
    AddBytes(d, {0x1B, 0x32});
    AddJobEnd(*this, d, false);
    if (!d.Complete()) return kGeneralFailure;
    return PrintSinglePart("SetPaper", d.Data(), d.Size(), rawJob, job);
}

// The outcome is not known when this returns: MonitorSensorCheck waits for the printer and reads 1
// or 2 from record 26.
int32_t CXbapiCommandGQ01::PrintInkMarkSensorCheck(uint16_t rawJob, int32_t* job) {
    Document d;
    AddPreamble(d);
    AddJobStart(*this, d);
    AddRemote(d, "DD", {0x00, 0x30, 0x00, 0x00, 0x00});
    d += PutExitRemote(d.At(), d.Room());
    AddJobEnd(*this, d, true);
    if (!d.Complete()) return kGeneralFailure;
    return PrintSinglePart("InkMarkSensorCheck", d.Data(), d.Size(), rawJob, job);
}

// VI stands in a remote block of its own, after the block of the job start is closed. No verdict
// is read for this document; MonitorDocumentEnd only waits until the printer is ready again.
int32_t CXbapiCommandGQ01::PrintVersion(uint16_t rawJob, int32_t* job) {
    Document d;
    AddPreamble(d);
    AddJobStart(*this, d);
    d += PutExitRemote(d.At(), d.Room());
    d += PutEnterRemote(d.At(), d.Room());
    AddRemote(d, "VI", {0x00, 0x00});
    d += PutExitRemote(d.At(), d.Room());
    AddJobEnd(*this, d, false);
    if (!d.Complete()) return kGeneralFailure;
    return PrintSinglePart("PrintVersion", d.Data(), d.Size(), rawJob, job);
}

// Ends the check that PrintSetPaper began. SendFinish clears paperSet_ before calling this, so one
// set paper gets at most one finish document, even when sending it fails.
int32_t CXbapiCommandGQ01::PrintAutoNozzleCheckFinish(uint16_t rawJob, int32_t* job) {
    Document d;
    AddPreamble(d);
    AddJobStart(*this, d);
    d += PutNozzleCheck(d.At(), d.Room(), 4);
    d += PutExitRemote(d.At(), d.Room());
    // The form feed moves the page out and is a plain printer command, so it comes after the exit
    // from remote mode.
    d += PutFormFeed(d.At(), d.Room());
    AddJobEnd(*this, d, true);
    if (!d.Complete()) return kGeneralFailure;
    return PrintSinglePart("AutoNozzleCheckFinish", d.Data(), d.Size(), rawJob, job);
}
