// TOrvLogger: the framework's daily diagnostic log. Any thread may write; each line is
// written whole, the file opened and closed around it so other processes can read or
// remove it between lines.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/components/Component.h"
#include "platform/text/DateTime.h"

namespace orv {

class TOrvLogger : public TComponent {
  ORV_CLASS(TOrvLogger)
  explicit TOrvLogger(TComponent* owner);

  std::string ModuleName;
  std::string FileNamePrefix;  // empty means "A"

  const std::string& RootPath() const { return FRootPath; }
  // A non-empty value gets a trailing "/"; an empty one selects the program folder.
  void SetRootPath(const std::string& value);
  const std::string& Path() const { return FPath; }
  void SetPath(const std::string& value);

  // Never raises: an unwritable folder or file loses the line.
  void WriteLog(std::string_view source, std::string_view message);
  void WriteLogText(std::string_view message) { WriteLog({}, message); }

  // The file a line written at `when` goes to, and the line itself (without its CR LF).
  std::string FileNameFor(TDateTime when) const;
  std::string FormatLine(TDateTime when, std::string_view source, std::string_view message) const;

 private:
  // Guards the file: one writer appends one whole line at a time.
  std::mutex FLock;
  std::string FRootPath;
  std::string FPath;
};

// The calling thread's id as the log writes it: eight upper-case hexadecimal digits.
std::string LogThreadId();

}  // namespace orv
