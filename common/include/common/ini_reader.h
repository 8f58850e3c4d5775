#pragma once
// The line-oriented reader of the program's INI files. A lookup reads from the
// current position of the stream: callers open the file, make one lookup and
// close it again. Values are returned exactly as written (letter case counts, no
// blank is trimmed around "="). Text readers accept LF and CR LF.

#include <cstddef>
#include <cstdio>

// Size of the line and value buffers.
inline constexpr size_t kIniLineSize = 1024;

class CIniReader {
public:
    CIniReader() { IniInit(); }
    ~CIniReader() { IniTerm(); }
    CIniReader(const CIniReader&) = delete;
    CIniReader& operator=(const CIniReader&) = delete;

    void IniInit();
    // Closes a file still open and opens path for reading; TRUE when open.
    bool IniOpen(const char* path);
    // Reads one line (at most size - 1 bytes; a longer line comes in pieces) and
    // strips one trailing LF, then one CR. 0 when a line was read, -1 at the end.
    int IniReadLine(char* buffer, size_t size);
    // Key lookup without sections; "KEY:OTHER" redirects to OTHER. 0 when found (or
    // when a redirect ends at a missing key), -1 at the end of the file or when a
    // redirect chain comes back to a key already visited. The value is left
    // untouched when nothing is found.
    int IniGetValue(const char* key, char* value, size_t valueSize = kIniLineSize);
    // Key lookup inside "[section]". 0 when found, -1 otherwise.
    int IniGetSectionValue(const char* section, const char* key, char* value,
                           size_t valueSize = kIniLineSize);
    void IniClose();
    void IniTerm();

private:
    bool Rewind();

    FILE* stream_ = nullptr;
    // The last piece read ended inside a line (the line was longer than a buffer).
    // Lookups skip the pieces that follow, so text inside a long line is never
    // taken for a key or a section header.
    bool midLine_ = false;
};
