#pragma once
// The beep service: a tone of a frequency and a length. Tests install a recorder
// and read the tones back instead of hearing them.

#include <mutex>
#include <vector>

namespace platform::ui {

struct Tone {
    unsigned frequency = 0;  // Hz
    unsigned milliseconds = 0;
    bool operator==(const Tone&) const = default;
};

class BeepService {
public:
    virtual ~BeepService() = default;
    virtual void Beep(const Tone& tone) = 0;
};

// Sounds a tone through the current service (the system's bell unless a test
// installed another).
void Beep(unsigned frequency, unsigned milliseconds);
// Installs a service (null restores the default). The caller keeps ownership.
void SetBeepService(BeepService* service);

class RecordingBeepService : public BeepService {
public:
    void Beep(const Tone& tone) override;
    std::vector<Tone> Tones() const;

private:
    mutable std::mutex mutex_;  // beeps come from measuring workers
    std::vector<Tone> tones_;
};

class ScopedBeepService {
public:
    explicit ScopedBeepService(BeepService& service) { SetBeepService(&service); }
    ~ScopedBeepService() { SetBeepService(nullptr); }
    ScopedBeepService(const ScopedBeepService&) = delete;
    ScopedBeepService& operator=(const ScopedBeepService&) = delete;
};

}  // namespace platform::ui
