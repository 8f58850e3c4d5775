#pragma once
// Token reader for the colour engine's text tables: lines end at CR or LF (a run counts as one
// break), NUL or 0x1A ends the text of a line, tokens are separated by blanks and tabs, and an at
// sign starts a comment that runs to the end of its line.

#include <cstddef>
#include <cstdint>
#include <string>

class CmTextReader {
public:
    static constexpr size_t kMaxLine = 511;
    static constexpr size_t kMaxToken = 255;

    // maxLine: the longest line the format allows.
    CmTextReader(const uint8_t* text, size_t length, size_t maxLine = kMaxLine)
        : text_(text), length_(length), maxLine_(maxLine) {}

    // The next token of the current line; empty at the line end, where the position stays. A comment
    // ends the line: later tokens of it are empty and NextLine does not skip a further line.
    std::string Token();
    // Skips the rest of the current line and its line break.
    void NextLine();
    // Moves to just after the first "//" of the text; false when there is none.
    bool SkipPastDoubleSlash();
    uint8_t PeekByte() const { return pos_ < length_ ? text_[pos_] : 0; }
    bool AtEnd() const { return pos_ >= length_; }
    // A line or token was longer than the format allows.
    bool Overlong() const { return overlong_; }

private:
    bool AtLineBreak() const { return pos_ >= length_ || text_[pos_] == '\r' || text_[pos_] == '\n'; }
    bool AtLineEnd() const { return AtLineBreak() || text_[pos_] == 0 || text_[pos_] == 0x1A; }
    void SkipToNextLine();

    const uint8_t* text_;
    size_t length_;
    size_t maxLine_;
    size_t pos_ = 0;
    size_t lineStart_ = 0;
    bool lineOver_ = false;
    bool overlong_ = false;
};
