#pragma once
// File helpers and the choice of the user-interface language folder.

#include <cstdio>
#include <string_view>

#include "common/types.h"

// Opens a buffered file stream. 0 on success or the system error number; *stream
// stays null on failure.
int FOpenS(FILE** stream, const char* path, const char* mode);

// Appends text at the end of the file, creating the file when missing. For logs:
// a file that cannot be opened is skipped and a failed write ends the append. Only
// the user's own regular file is written (platform/own_files.h): a link at the
// name is not followed.
void AppendToFile(const char* path, std::string_view text);

Bool16 IsDirectory(const char* path);
// FALSE for a folder; otherwise TRUE when the path can be queried.
Bool16 IsFileExist(const char* path);

// Chooses the language folder under base for the user's language id: kind 0 the
// folder name ("Spanish"), kind 1 the short code ("es"); English when the user's
// folder is missing. TRUE with the path in out (kMaxPath characters), FALSE when
// neither folder exists, the path would not fit out, or the arguments are bad. A
// null or empty base gives the bare folder name, relative to the current folder.
Bool16 GetLanguageFolder(const char* base, char* out, int kind);
// The same for a given language id (GetLanguageFolder passes the user's).
Bool16 GetLanguageFolderFor(unsigned languageId, const char* base, char* out, int kind);
