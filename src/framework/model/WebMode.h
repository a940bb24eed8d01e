// The web-mode test that every dual-mode component and control takes once, in its
// constructor, and the process-wide class-name map that form-resource rewriting consults.
#pragma once

#include <string>
#include <string_view>
#include <thread>

namespace orv {

// False while the process is starting (before the first server module applied its
// defaults); afterwards true on every thread but the recorded desktop thread.
bool IsWebModeThread();
// Run by the server module's InitDefaults when one is created at run time.
void ClearStartupFlag();
// Records the desktop thread (the standalone server's creator, or a desktop main
// module's); only the first recording counts.
void RecordDesktopThread(std::thread::id thread);
// Back to the state of process start, for tests only.
void ResetWebModeForTesting();

// The mapped class name for `name`: true with the mapping when there is a non-empty one;
// false with `name` itself otherwise. Nothing in the system adds entries yet.
bool MapClassName(std::string_view name, std::string& mapped);

}  // namespace orv
