// Where the program lives. The service keeps "config.ini" and "debuglog.txt" beside its
// executable, so every file it owns is found from here and not from the current directory.
#pragma once

#include <string>

namespace orv {

// The program file's full path (resolved from /proc/self/exe).
std::string ProgramFileName();

// The program file's folder with a trailing "/". In-process tests point it elsewhere.
std::string ExeFolder();
void SetExeFolderForTesting(const std::string& folder);  // empty restores the real one

// The folder part of a path, with its trailing "/"; empty when there is none.
std::string ExtractFilePath(const std::string& path);
// The name part of a path.
std::string ExtractFileName(const std::string& path);

}  // namespace orv
