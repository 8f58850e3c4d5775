/*
 * Hands out words one per call, from a stream read byte by byte or from an argument array. The
 * file reader keeps its per-line state between calls, and only a newline resets it, so a comment
 * or surplus text is skipped at the start of the next call.
 */
#include "para_words.h"

namespace {

bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

void ParaFileCL::EndLine() {
    ++line_;
    wordsOnLine_ = 0;
    skipRestOfLine_ = false;
}

const char* ParaFileCL::NextWord() {
    while (true) {
        int c = std::fgetc(stream_);
        if (c == EOF) return nullptr;
        if (c == '\n') {
            EndLine();
            continue;
        }
        if (skipRestOfLine_ || IsBlank(c)) continue;
        if (c == ';') {
            skipRestOfLine_ = true;
            continue;
        }

        word_.clear();
        if (c == '"' || c == '\'') {
            const int quote = c;
            while ((c = std::fgetc(stream_)) != EOF && c != quote && c != '\n') word_ += static_cast<char>(c);
            // What follows the closing quote on its line is ignored.
            if (c == '\n') std::ungetc(c, stream_);
            skipRestOfLine_ = true;
        } else {
            word_ += static_cast<char>(c);
            while ((c = std::fgetc(stream_)) != EOF && !IsBlank(c) && c != ';' && c != '\n') {
                word_ += static_cast<char>(c);
            }
            if (c == ';') skipRestOfLine_ = true;
            // The newline goes back so that the next call counts it; until then line() still names
            // the line of the word returned.
            if (c == '\n') std::ungetc(c, stream_);
        }
        // The excess was already consumed, so it cannot come back as another word.
        if (word_.size() > kWordLimit) word_.resize(kWordLimit);
        // A line holds one key and its value; the rest of it is ignored.
        if (++wordsOnLine_ >= 2) skipRestOfLine_ = true;
        return word_.c_str();
    }
}

const char* ParaArCL::NextWord() {
    // The index stays put at the end, so later calls return null too.
    if (argv_ == nullptr || next_ < 0 || next_ >= argc_ || argv_[next_] == nullptr) return nullptr;
    return argv_[next_++];
}
