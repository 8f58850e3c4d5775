// The command writer's run-length coders. A control byte c of 0 to 126 is followed by c + 1 literal
// bytes; 1 - n (n from 2 to 128, as a signed byte) is followed by one byte standing for n copies.
// Repeats are used only for runs of at least the minimum; shorter runs gather into literals of at most
// 127 bytes. The two coders differ only in how a literal begins.

#include "rasterconv/cmd_out.h"

namespace {

constexpr int32_t kLongestRun = 128;
constexpr int32_t kLongestLiteral = 127;

class CodedRow {
public:
    CodedRow(const QomaCallbacks* callbacks, uint8_t* out) : callbacks_(callbacks), out_(out) {}

    void Repeat(const uint8_t* data, int32_t n) {
        if (out_ != nullptr) {
            out_[size_] = static_cast<uint8_t>(1 - n);
            out_[size_ + 1] = *data;
        }
        size_ += 2;
    }
    void Literal(const uint8_t* data, int32_t n) {
        if (out_ != nullptr) {
            out_[size_] = static_cast<uint8_t>(n - 1);
            callbacks_->MemCopy(out_ + size_ + 1, data, static_cast<uint32_t>(n));
        }
        size_ += 1 + n;
    }
    int32_t Size() const { return size_; }

private:
    const QomaCallbacks* callbacks_;
    uint8_t* out_;
    int32_t size_ = 0;
};

// The walk of both coders; `literalFirst` makes a literal start with the current short run instead of
// the minimum's count of bytes.
int32_t Code(const QomaCallbacks* callbacks, int32_t minimum, bool literalFirst, const uint8_t* data,
             int32_t count, uint8_t* out) {
    const int32_t m = minimum < 0 ? -minimum : minimum;
    CodedRow coded(callbacks, out);
    int32_t pos = 0;
    int32_t carried = 0;  // the run length at pos when the previous step already knows it
    while (count - pos >= m && count - pos > 0) {
        const int32_t remaining = count - pos;
        const int32_t run = carried > 0 ? carried : CmdOut_RunLength(data + pos, remaining);
        carried = 0;
        if (run >= m) {
            coded.Repeat(data + pos, run);
            pos += run;
            continue;
        }
        int32_t length = literalFirst ? run : (m < remaining ? m : remaining);
        if (length < 1) length = 1;
        while (length < remaining && length < kLongestRun) {
            const int32_t next = CmdOut_RunLength(data + pos + length, remaining - length);
            if (next >= m) {
                carried = next;
                break;
            }
            if (length + next >= kLongestRun) {
                carried = length + next - kLongestLiteral;
                length = kLongestLiteral;
                break;
            }
            length += next;
        }
        if (length > kLongestLiteral) length = kLongestLiteral;
        coded.Literal(data + pos, length);
        pos += length;
    }
    // Fewer bytes than the minimum remain: they form one last literal.
    if (pos < count) coded.Literal(data + pos, count - pos);
    return coded.Size();
}

}  // namespace

int32_t CmdOut_RunLength(const uint8_t* data, int32_t count) {
    const int32_t limit = count < kLongestRun ? count : kLongestRun;
    int32_t n = 1;
    if (limit <= 0) return 0;
    while (n < limit && data[n] == data[0]) ++n;
    return n;
}

int32_t CmdOut_CodeRepeatFirst(const QomaCallbacks* callbacks, int32_t minimum, const uint8_t* data,
                               int32_t count, uint8_t* out) {
    return Code(callbacks, minimum, false, data, count, out);
}

int32_t CmdOut_CodeLiteralFirst(const QomaCallbacks* callbacks, int32_t minimum, const uint8_t* data,
                                int32_t count, uint8_t* out) {
    return Code(callbacks, minimum, true, data, count, out);
}
