#include "service/SyslogMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

using namespace std::string_literals;

struct TParseCase {
  std::string Name;
  std::string Input;
  int Pri;
  std::string TimeStamp;
  std::string Hostname;
  std::string Process;
  std::string PID;
  std::string Content;
};

void PrintTo(const TParseCase& c, std::ostream* os) { *os << c.Name; }

class SyslogParse : public testing::TestWithParam<TParseCase> {};

TEST_P(SyslogParse, Fields) {
  const TParseCase& c = GetParam();
  const TIdSysLogMessage m = TIdSysLogMessage::Parse(c.Input);
  EXPECT_EQ(m.Pri, c.Pri);
  EXPECT_EQ(m.TimeStamp, c.TimeStamp);
  EXPECT_EQ(m.Hostname, c.Hostname);
  EXPECT_EQ(m.Msg.Process, c.Process);
  EXPECT_EQ(m.Msg.PID, c.PID);
  EXPECT_EQ(m.Msg.Content, c.Content);
}

const std::string kProxyLine = "10.1.1.5 GET http://example.com/a/b  action=allow cache=MISS";
const std::string kTag40(40, 't');

// What the routers send, with and without bsd-syslog, and what `logger --rfc3164` sends.
INSTANTIATE_TEST_SUITE_P(RouterForms, SyslogParse, testing::Values(
    TParseCase{"PriAndTag", "<134>proxy: " + kProxyLine, 134, "", "", "proxy", "", kProxyLine},
    TParseCase{"BsdSyslog", "<13>Dec 12 10:20:30 myhost proxy: " + kProxyLine,
               13, "Dec 12 10:20:30", "myhost", "proxy", "", kProxyLine},
    TParseCase{"PaddedDay", "<30>Jan  5 10:20:30 MikroTik dhcp: srv1 assigned 10.0.0.5 to 00:11:22:33:44:55",
               30, "Jan  5 10:20:30", "MikroTik", "dhcp", "", "srv1 assigned 10.0.0.5 to 00:11:22:33:44:55"},
    TParseCase{"TimestampNoHost", "<30>Jan  5 10:20:30 dhcp: srv1 deassigned 10.0.0.5 from 00:11:22:33:44:55",
               30, "Jan  5 10:20:30", "", "dhcp", "", "srv1 deassigned 10.0.0.5 from 00:11:22:33:44:55"},
    TParseCase{"TagEndsInBlank", "<30>proxy 10.1.1.5 GET ...", 30, "", "", "proxy", "", "10.1.1.5 GET ..."},
    TParseCase{"Pid", "<13>Dec 12 10:20:30 host proxy[123]: text", 13, "Dec 12 10:20:30", "host", "proxy", "123", "text"},
    TParseCase{"NoPri", "proxy: x", -1, "", "", "proxy", "", "x"},
    TParseCase{"ColonWithoutBlank", "<5>proxy:x", 5, "", "", "proxy", "", "x"},
    // Only one separator is skipped: the content keeps its own leading blanks.
    TParseCase{"ContentUnchanged", "<5>proxy:   a  b \t", 5, "", "", "proxy", "", "  a  b \t"},
    TParseCase{"UnpaddedDay", "<5>Jan 5 10:20:30 h t: c", 5, "Jan 5 10:20:30", "h", "t", "", "c"},
    TParseCase{"PidWithoutColon", "<5>t[9] c", 5, "", "", "t", "9", "c"}),
    [](const auto& info) { return info.param.Name; });

// Nothing makes the parser fail: each of these has one defined reading.
INSTANTIATE_TEST_SUITE_P(Malformed, SyslogParse, testing::Values(
    TParseCase{"Empty", "", -1, "", "", "", "", ""},
    TParseCase{"LoneBracket", "<", -1, "", "", "<", "", ""},
    TParseCase{"PriTooLarge", "<999>", -1, "", "", "<999>", "", ""},
    TParseCase{"Pri192", "<192>x: y", -1, "", "", "<192>x", "", "y"},
    TParseCase{"PriFourDigits", "<0013>x", -1, "", "", "<0013>x", "", ""},
    TParseCase{"PriUnclosed", "<13", -1, "", "", "<13", "", ""},
    TParseCase{"PriEmpty", "<>x", -1, "", "", "<>x", "", ""},
    TParseCase{"PriOnly", "<191>", 191, "", "", "", "", ""},
    TParseCase{"OnlyTimestamp", "<13>Dec 12 10:20:30", 13, "Dec 12 10:20:30", "", "", "", ""},
    TParseCase{"TimestampAndBlank", "<13>Dec 12 10:20:30 ", 13, "Dec 12 10:20:30", "", "", "", ""},
    // A last word after the timestamp is the tag: a host needs something after it.
    TParseCase{"TimestampAndWord", "<13>Dec 12 10:20:30 word", 13, "Dec 12 10:20:30", "", "word", "", ""},
    TParseCase{"BadHour", "<13>Dec 12 24:20:30 h t: c", 13, "", "", "Dec", "", "12 24:20:30 h t: c"},
    TParseCase{"TimestampRunsOn", "<13>Dec 12 10:20:301 t: c", 13, "", "", "Dec", "", "12 10:20:301 t: c"},
    TParseCase{"TruncatedTimestamp", "<13>Dec 12 10:2", 13, "", "", "Dec", "", "12 10:2"},
    TParseCase{"Tag40", "<13>" + kTag40 + ": rest", 13, "", "", "", "", kTag40 + ": rest"},
    TParseCase{"Tag32", "<13>" + std::string(32, 't') + ": rest", 13, "", "", std::string(32, 't'), "", "rest"},
    TParseCase{"Tag33", "<13>" + std::string(33, 't') + ": rest", 13, "", "", "", "", std::string(33, 't') + ": rest"},
    TParseCase{"LongWordOnly", "<13>" + kTag40, 13, "", "", "", "", kTag40},
    TParseCase{"WordOnly", "<13>proxy", 13, "", "", "proxy", "", ""},
    TParseCase{"UnclosedPid", "<13>proxy[12 x", 13, "", "", "proxy", "", "[12 x"},
    TParseCase{"PidAtEnd", "<13>proxy[12]", 13, "", "", "proxy", "12", ""},
    TParseCase{"EmptyTag", "<13>: x", 13, "", "", "", "", "x"},
    TParseCase{"NulBytes", "<13>pro\0xy: a\0b"s, 13, "", "", "pro\0xy"s, "", "a\0b"s},
    TParseCase{"NulInPri", "<1\0>x"s, -1, "", "", "<1\0>x"s, "", ""},
    TParseCase{"InvalidUtf8", "<13>t\xff: \xc3\x28\xfe", 13, "", "", "t\xff", "", "\xc3\x28\xfe"}),
    [](const auto& info) { return info.param.Name; });

// Datagrams as large as UDP carries, shaped to make a rescanning parser go quadratic
// (the fuzzer's timeout watches the time; these pin the results).
const std::size_t kMax = 65535;
INSTANTIATE_TEST_SUITE_P(Maximal, SyslogParse, testing::Values(
    TParseCase{"AllBrackets", std::string(kMax, '<'), -1, "", "", "", "", std::string(kMax, '<')},
    TParseCase{"OpenPids", "<13>" + std::string(kMax - 4, '['), 13, "", "", "", "", std::string(kMax - 4, '[')},
    TParseCase{"UnclosedLongPid", "<13>t[" + std::string(kMax - 6, '1'), 13, "", "", "t", "", "[" + std::string(kMax - 6, '1')},
    TParseCase{"HostWithoutEnd", "<13>Dec 12 10:20:30 " + std::string(kMax - 20, 'h'),
               13, "Dec 12 10:20:30", "", "", "", std::string(kMax - 20, 'h')},
    TParseCase{"AllNul", std::string(kMax, '\0'), -1, "", "", "", "", std::string(kMax, '\0')},
    TParseCase{"AllBlanks", std::string(kMax, ' '), -1, "", "", "", "", std::string(kMax - 1, ' ')}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace orv
