// The diagnostic log: its file names, its line format, and whole lines from many threads.
#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "framework/server/Logger.h"

namespace orv {
namespace {

using test::ReadFile;
using test::TempDir;

class LoggerTest : public ::testing::Test {
 protected:
  void TearDown() override { SetClockForTesting(nullptr); }
  TempDir dir;
};

TEST_F(LoggerTest, LineFormatAndDailyFile) {
  SetClockForTesting([] { return EncodeDateTime({2026, 3, 7, 9, 5, 4}); });
  TOrvLogger log(nullptr);
  log.SetRootPath(dir.Path());
  log.ModuleName = "orvane";
  log.WriteLog("CommandGet", "Exception : boom");
  log.WriteLogText("plain");
  const std::string text = ReadFile(dir.File("log/A2026-03-07.log"));
  const std::string tid = LogThreadId();
  EXPECT_EQ(text, "orvane: " + tid + ": 09:05:04 [CommandGet]:Exception : boom\r\n"
                  "orvane: " + tid + ": 09:05:04 []:plain\r\n");
  EXPECT_TRUE(std::regex_match(tid, std::regex("[0-9A-F]{8}")));
}

TEST_F(LoggerTest, PrefixAndMidnightChooseTheFile) {
  TDateTime now = EncodeDateTime({2026, 3, 7, 23, 59, 59, 990});
  SetClockForTesting([&] { return now; });
  TOrvLogger log(nullptr);
  log.SetRootPath(dir.Path() + "/");
  log.FileNamePrefix = "web-";
  log.WriteLogText("before");
  now = EncodeDateTime({2026, 3, 8, 0, 0, 0, 10});
  log.WriteLogText("after");
  EXPECT_NE(ReadFile(dir.File("log/web-2026-03-07.log")).find("[]:before\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(dir.File("log/web-2026-03-08.log")).find("00:00:00 []:after\r\n"),
            std::string::npos);
}

TEST_F(LoggerTest, MissingParentLosesTheLineSilently) {
  TOrvLogger log(nullptr);
  log.SetRootPath(dir.File("missing/deeper"));
  EXPECT_NO_THROW(log.WriteLogText("lost"));
  EXPECT_FALSE(test::FileExists(dir.File("missing")));
}

TEST_F(LoggerTest, ConcurrentWritersWriteWholeLines) {
  TOrvLogger log(nullptr);
  log.SetRootPath(dir.Path());
  log.ModuleName = "m";
  const std::string payload(2000, 'x');
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) log.WriteLog("S", payload);
    });
  for (auto& w : writers) w.join();
  const std::string text = ReadFile(log.FileNameFor(Now()));
  const std::regex line("m: [0-9A-F]{8}: \\d\\d:\\d\\d:\\d\\d \\[S\\]:x{2000}\r");
  std::size_t lines = 0, start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
    EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line));
  EXPECT_EQ(lines, 200u);
}

}  // namespace
}  // namespace orv
