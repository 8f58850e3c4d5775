/*
 * Stands in for the print road's collaborators, so that a test scripts their answers through
 * public fields and afterwards reads what they recorded. Progress calls become strings in order,
 * spooler writes leave their sizes and accepted bytes, and the clock keeps the longer pauses. The
 * doubles meet in one place: the spooler can set the progress box's cancel flag, which the next
 * message pump then reports. Pointers between them are borrowed and must outlive their use.
 */
#pragma once
// Doubles of the print road: a progress box whose Cancel the test presses, the
// printer engine and main window, a print queue that records what it receives, and
// a clock that records the pauses taken on it.

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "workflow/print/print_road.h"

namespace workflow::test {

class FakeProgress : public PrintProgress {
public:
    void Start(int32_t textId, bool cancelAllowed) override {
        std::lock_guard lock(mutex_);
        events.push_back("start " + std::to_string(textId) + (cancelAllowed ? " cancel" : ""));
    }
    void SetMessage(int32_t textId) override {
        std::lock_guard lock(mutex_);
        events.push_back("text " + std::to_string(textId));
    }
    void EnableCancel(bool enable) override {
        std::lock_guard lock(mutex_);
        events.push_back(enable ? "cancel on" : "cancel off");
    }
    // Cancel is pressed at the given pump (counting from 1); 0: never.
    bool PumpMessages() override {
        // The flag latches: with cancelAtPump 3, pumps 1 and 2 return false, the third and all
        // later ones true. A flag set from outside is returned as well, whatever the pump count.
        const int pump = ++pumps;
        if (cancelAtPump != 0 && pump >= cancelAtPump) cancelled = true;
        return cancelled;
    }
    void DispatchPendingMessages() override {
        // Runs without the mutex held, so the callback may itself call Start or SetMessage, which
        // lock it.
        if (onDispatch) onDispatch();
    }
    void Finish() override {
        std::lock_guard lock(mutex_);
        events.push_back("finish");
    }

    // What the user-interface thread's timers do at each dispatch; empty: nothing.
    std::function<void()> onDispatch;
    std::atomic<int> pumps{0};
    std::atomic<int> cancelAtPump{0};
    std::atomic<bool> cancelled{false};
    // The mutex guards only the appends; read this directly once no other thread is reporting
    // progress.
    std::vector<std::string> events;

private:
    std::mutex mutex_;
};

class FakeHost : public PrintHost {
public:
    bool IsPrinterInstalled() override { return installed; }
    void ClosePrinterGone() override { closed = true; }
    bool HasEngineControl() override { return engine; }
    int32_t OpenPrinterChannel() override { return openCode; }
    void CloseChannel() override { ++channelCloses; }
    int16_t GetType32Data(uint8_t* buffer, uint32_t size, int32_t withHeader) override {
        requestedSize = size;
        requestedHeader = withHeader;
        // A counting pattern, 1, 2, 3 and so on, wrapping to 0 at the 256th byte; the buffer must
        // hold size bytes.
        for (uint32_t i = 0; i < size; ++i) buffer[i] = static_cast<uint8_t>(i + 1);
        return type32Answer;
    }
    Bool16 CheckPrinterReady() override {
        log->push_back("ready");
        return ready;
    }
    void ShowPrinterError(int32_t code) override { printerErrors.push_back(code); }

    bool installed = true;
    bool closed = false;
    bool engine = true;
    int32_t openCode = 0;
    int channelCloses = 0;
    int16_t type32Answer = 1;
    uint32_t requestedSize = 0;
    int32_t requestedHeader = 0;
    Bool16 ready = kTrue;
    std::vector<int32_t> printerErrors;
    // Must be set before CheckPrinterReady runs, which dereferences it unchecked.
    std::vector<std::string>* log = nullptr;
};

// Takes every write up to acceptLimit bytes; the write numbered zeroAtWrite (from 1)
// accepts nothing. Cancel of the progress box can be pressed after a given write.
class FakeSpooler : public SpoolerPort {
public:
    int32_t Open(std::string_view name) override {
        printer = name;
        return openCode;
    }
    int32_t StartDocRaw(std::string_view name, int32_t& jobId) override {
        documentName = name;
        // Nonzero, because a cancelledJob of 0 means that no job was cancelled.
        jobId = 41;
        return 0;
    }
    int32_t Write(const void* data, size_t size, size_t& written) override {
        // Recorded before the comparisons below, so the current write is already counted and a
        // setting of 0 never matches.
        writeSizes.push_back(size);
        if (cancelledJob != 0) writesAfterCancel++;
        // With acceptLimit 100, a write of 250 stores 100 bytes and still returns 0; the caller
        // learns of the shortfall only from written.
        written = writeSizes.size() == zeroAtWrite ? 0 : std::min(size, acceptLimit);
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + written);
        if (progress != nullptr && writeSizes.size() == cancelAfterWrite) progress->cancelled = true;
        return 0;
    }
    int32_t EndDoc() override {
        ended = true;
        return 0;
    }
    int32_t CancelJob(int32_t jobId) override {
        cancelledJob = jobId;
        return 0;
    }
    void Close() override { closed = true; }

    int32_t openCode = 0;
    size_t acceptLimit = SIZE_MAX;
    size_t zeroAtWrite = 0;
    size_t cancelAfterWrite = 0;
    FakeProgress* progress = nullptr;
    std::string printer;
    std::string documentName;
    std::vector<size_t> writeSizes;
    std::vector<uint8_t> bytes;
    int writesAfterCancel = 0;
    int32_t cancelledJob = 0;
    bool ended = false;
    bool closed = false;
};

class PauseRecordingClock : public platform::TestClock {
public:
    void Sleep(uint32_t milliseconds) override {
        // Shorter sleeps go unrecorded: 999 leaves no entry, 1000 does.
        if (milliseconds >= 1000) {
            std::lock_guard lock(mutex_);
            pauses.push_back(milliseconds);
        }
        // Called after the lock is released, so Pauses need not wait for the sleep to end.
        TestClock::Sleep(milliseconds);
    }
    std::vector<uint32_t> Pauses() {
        // The copy is made under the lock, so a caller can walk it while another thread sleeps.
        std::lock_guard lock(mutex_);
        return pauses;
    }

private:
    std::mutex mutex_;
    std::vector<uint32_t> pauses;
};

}  // namespace workflow::test
