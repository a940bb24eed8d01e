#include "framework/server/Logger.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "framework/server/TextUtils.h"
#include "platform/rtti/Published.h"
#include "platform/runtime/Paths.h"

namespace orv {

ORV_PUBLISHED(TOrvLogger, TComponent) {
  c.Prop<&TOrvLogger::ModuleName>("ModuleName");
  c.Prop<&TOrvLogger::FileNamePrefix>("FileNamePrefix");
  c.Prop<&TOrvLogger::RootPath, &TOrvLogger::SetRootPath>("RootPath");
  c.Prop<&TOrvLogger::Path, &TOrvLogger::SetPath>("Path");
}

std::string LogThreadId() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(::gettid()));
  return buf;
}

TOrvLogger::TOrvLogger(TComponent* owner) : TComponent(owner) {
  SetRootPath("");
  SetPath("log");
}

void TOrvLogger::SetRootPath(const std::string& value) {
  FRootPath = value.empty() ? ExeFolder() : AppendCharIfMissing(value, '/');
}

void TOrvLogger::SetPath(const std::string& value) {
  FPath = value.empty() ? value : AppendCharIfMissing(value, '/');
}

std::string TOrvLogger::FileNameFor(TDateTime when) const {
  return FRootPath + FPath + (FileNamePrefix.empty() ? "A" : FileNamePrefix) +
         FormatDateTime("yyyy-MM-dd", when) + ".log";
}

std::string TOrvLogger::FormatLine(TDateTime when, std::string_view source,
                                   std::string_view message) const {
  return ModuleName + ": " + LogThreadId() + ": " + FormatDateTime("HH:nn:ss", when) + " [" +
         std::string(source) + "]:" + std::string(message);
}

void TOrvLogger::WriteLog(std::string_view source, std::string_view message) {
  std::lock_guard<std::mutex> guard(FLock);
  const TDateTime now = Now();  // one reading for the file name and the line
  const std::string folder = FRootPath + FPath;
  ::mkdir(folder.c_str(), 0755);  // one level; a missing parent makes the write fail below
  std::FILE* file = std::fopen(FileNameFor(now).c_str(), "ab");
  if (!file) return;
  const std::string line = FormatLine(now, source, message) + "\r\n";
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

}  // namespace orv
