#include "service/SyslogMessage.h"

#include <array>
#include <cstddef>

namespace orv {
namespace {

// RFC 3164 limits the tag to 32 characters; a longer first word is content, not a tag.
constexpr std::size_t kMaxTagLength = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the datagram. Every step looks at a bounded number of bytes ahead or
// moves forward, so a parse is linear in the datagram's length whatever it holds.
class TReader {
 public:
  explicit TReader(std::string_view text) : FText(text) {}

  std::size_t Pos() const { return FPos; }
  void SetPos(std::size_t pos) { FPos = pos; }
  bool AtEnd() const { return FPos >= FText.size(); }
  char Peek(std::size_t ahead = 0) const {
    return FPos + ahead < FText.size() ? FText[FPos + ahead] : '\0';
  }
  bool HasAhead(std::size_t count) const { return FText.size() - FPos >= count; }
  std::string_view Slice(std::size_t from, std::size_t to) const { return FText.substr(from, to - from); }
  std::string_view Rest() const { return FText.substr(FPos); }

  // Reads `count` digits as a number; -1 (nothing consumed) when any of them is not a digit.
  int Number(std::size_t count) {
    if (!HasAhead(count)) return -1;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = FText[FPos + i];
      if (!IsDigit(c)) return -1;
      value = value * 10 + (c - '0');
    }
    FPos += count;
    return value;
  }

 private:
  std::string_view FText;
  std::size_t FPos = 0;
};

// "<PRI>" with 1-3 digits and a value a facility/severity pair can have.
int ParsePri(TReader& in) {
  if (in.Peek() != '<') return -1;
  std::size_t digits = 0;
  int value = 0;
  while (digits < 3 && IsDigit(in.Peek(1 + digits))) {
    value = value * 10 + (in.Peek(1 + digits) - '0');
    ++digits;
  }
  if (digits == 0 || in.Peek(1 + digits) != '>' || value > 191) return -1;
  in.SetPos(in.Pos() + digits + 2);
  return value;
}

// "Mmm dd hh:mm:ss", the day space-padded ("Jan  5"); "Jan 5" is taken too, as some
// senders do not pad. Returns the timestamp's text and consumes it, or consumes nothing.
std::string_view ParseTimeStamp(TReader& in) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::size_t start = in.Pos();
  const auto fail = [&] {
    in.SetPos(start);
    return std::string_view();
  };
  if (!in.HasAhead(4)) return fail();
  bool month = false;
  for (const std::string_view m : kMonths) {
    if (in.Slice(start, start + 3) == m) month = true;
  }
  if (!month || in.Peek(3) != ' ') return fail();
  in.SetPos(start + 4);

  int day = -1;
  if (in.Peek() == ' ' && IsDigit(in.Peek(1))) {
    in.SetPos(in.Pos() + 1);
    day = in.Number(1);
  } else if (IsDigit(in.Peek()) && IsDigit(in.Peek(1))) {
    day = in.Number(2);
  } else {
    day = in.Number(1);
  }
  if (day < 1 || day > 31 || in.Peek() != ' ') return fail();
  in.SetPos(in.Pos() + 1);

  const int hour = in.Number(2);
  if (hour < 0 || hour > 23 || in.Peek() != ':') return fail();
  in.SetPos(in.Pos() + 1);
  const int minute = in.Number(2);
  if (minute < 0 || minute > 59 || in.Peek() != ':') return fail();
  in.SetPos(in.Pos() + 1);
  const int second = in.Number(2);
  if (second < 0 || second > 60) return fail();  // 60: a leap second
  // The timestamp must end here; "10:20:301" is not one.
  if (!in.AtEnd() && in.Peek() != ' ') return fail();
  return in.Slice(start, in.Pos());
}

// The host word after the timestamp: a non-empty word followed by a blank. A word with a
// ":" is the tag of a sender that sent no host ("dhcp:"), so it is left for the tag.
std::string_view ParseHostname(TReader& in) {
  const std::size_t start = in.Pos();
  std::size_t end = start;
  while (in.HasAhead(end - start + 1)) {
    const char c = in.Peek(end - start);
    if (c == ' ' || c == ':') break;
    ++end;
  }
  if (end == start || in.Peek(end - start) != ' ') return {};
  in.SetPos(end + 1);
  return in.Slice(start, end);
}

bool IsTagEnd(char c) { return c == ':' || c == '[' || c == ' '; }

void ParseTagAndContent(TReader& in, TIdSysLogMsgPart& msg) {
  const std::size_t start = in.Pos();
  // Look at most one byte past the longest tag: a long first word costs no more.
  std::size_t length = 0;
  while (length <= kMaxTagLength && in.HasAhead(length + 1) && !IsTagEnd(in.Peek(length))) ++length;
  if (length > kMaxTagLength) {
    msg.Content = std::string(in.Rest());
    return;
  }
  msg.Process = std::string(in.Slice(start, start + length));
  in.SetPos(start + length);
  if (in.AtEnd()) return;  // a lone word: a tag with no content

  if (in.Peek() == '[') {
    // "[pid]": a word without blanks or ":" closed by "]"; anything else is not a PID and
    // stays in the content.
    std::size_t close = 1;
    while (in.HasAhead(close + 1) && in.Peek(close) != ']' && in.Peek(close) != ' ' && in.Peek(close) != ':') ++close;
    if (in.HasAhead(close + 1) && in.Peek(close) == ']') {
      msg.PID = std::string(in.Slice(in.Pos() + 1, in.Pos() + close));
      in.SetPos(in.Pos() + close + 1);
    }
  }
  if (in.Peek() == ':') {
    in.SetPos(in.Pos() + 1);
    if (in.Peek() == ' ') in.SetPos(in.Pos() + 1);
  } else if (in.Peek() == ' ') {
    in.SetPos(in.Pos() + 1);
  }
  msg.Content = std::string(in.Rest());
}

}  // namespace

TIdSysLogMessage TIdSysLogMessage::Parse(std::string_view datagram) {
  TIdSysLogMessage result;
  TReader in(datagram);
  result.Pri = ParsePri(in);
  const std::string_view timeStamp = ParseTimeStamp(in);
  if (!timeStamp.empty()) {
    result.TimeStamp = std::string(timeStamp);
    if (in.Peek() == ' ') in.SetPos(in.Pos() + 1);
    // Without a timestamp the first word cannot be told from a tag ending in a blank
    // ("<30>proxy 10.1.1.5 ..."), so a host is looked for only after one.
    result.Hostname = std::string(ParseHostname(in));
  }
  ParseTagAndContent(in, result.Msg);
  return result;
}

}  // namespace orv
