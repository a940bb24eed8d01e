// Syslog intake: the rows a router's line gives, and the writer that stores them.
// The listener threads only parse and queue; one writer thread inserts the queued rows in
// multi-row statements on the service module's connection, so a burst costs one statement
// per batch instead of one per datagram, and the listeners are never held up by the database.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/SyslogMessage.h"

namespace orv {

class TZConnection;
class TZQuery;

// One row of weblogs or dhcplogs, its values already trimmed. The values lie back to back
// in one buffer: a queued row costs one allocation, not one per value.
class TLogRow {
 public:
  enum class TTable { weblogs, dhcplogs };

  TLogRow() = default;
  // weblogs: url_base, url_full, ip.  dhcplogs: ip, mac, dhcpservername, kind.
  TLogRow(TTable table, std::initializer_list<std::string_view> values);

  TTable Table() const { return FTable; }
  std::size_t Count() const { return FCount; }
  std::string_view Value(std::size_t index) const;
  std::size_t Bytes() const { return FData.size(); }

  bool operator==(const TLogRow&) const = default;

 private:
  static constexpr std::size_t kMaxValues = 4;
  TTable FTable = TTable::weblogs;
  std::uint8_t FCount = 0;
  std::array<std::uint32_t, kMaxValues> FEnds{};  // where each value ends in FData
  std::string FData;
};

// Field `index` (from 1) of `text` cut at `delimiter`; empty fields count, an index past
// the last field gives the last field, an index of 1 or less the first.
std::string GetDelimitedField(std::string_view text, char delimiter, int index);

// The row a parsed message gives: a "proxy" line a weblogs row, a "dhcp" line whose second
// word is "assigned" or "deassigned" a dhcplogs row, anything else none.
std::optional<TLogRow> RowFromMessage(const TIdSysLogMessage& msg);

// Appends `value` escaped for a single-quoted SQL literal to `out`.
using TEscapeAppender = std::function<void(std::string& out, std::string_view value)>;

// The single-row statement of `row`.
std::string InsertStatement(const TLogRow& row, const TEscapeAppender& escape);

// One statement inserting every row of `rows` (all of one table).
std::string MultiRowInsertStatement(const std::vector<const TLogRow*>& rows, const TEscapeAppender& escape);

struct TIntakeStats {
  std::uint64_t Queued = 0;        // rows accepted from the listeners
  std::uint64_t Stored = 0;        // rows the database took
  std::uint64_t Failed = 0;        // rows the database refused (each with its debug line)
  std::uint64_t NotStored = 0;     // rows lost to a full queue or to an outage at stop
  std::uint64_t Statements = 0;    // insert statements run
};

class TIntakeWriter {
 public:
  struct TOptions {
    std::size_t QueueCapacity = 2 << 20;      // rows held while the database is slow or away (~150 bytes each)
    std::size_t MaxBatchRows = 12000;
    // Fewer rows than this wait up to CoalesceFor for more, so a steady stream goes in as
    // statements of a useful size rather than one small statement per wake-up.
    std::size_t MinBatchRows = 1000;
    std::chrono::milliseconds CoalesceFor{20};
    std::size_t MaxStatementBytes = 3 << 20;  // under max_allowed_packet even of old servers (4 MiB)
    std::chrono::milliseconds FirstRetry{250};
    std::chrono::milliseconds MaxRetry{30000};
    std::chrono::seconds ReportEvery{10};     // at most one queue-full line per period
  };

  // Everything the writer does to the database goes through `connection` and `insertQ`
  // while it holds `connectionLock`, which every other user of that connection holds too.
  TIntakeWriter(TZConnection& connection, TZQuery& insertQ, std::mutex& connectionLock);
  TIntakeWriter(TZConnection& connection, TZQuery& insertQ, std::mutex& connectionLock, TOptions options);
  ~TIntakeWriter();

  void Start();
  // Stores what the queue holds (one more connection attempt when the database is away),
  // reports what could not be stored, and ends the writer thread.
  void Stop();

  // From the listener threads. False when the queue is full: the row is counted as lost
  // and reported (rate-limited).
  bool Push(TLogRow row);

  // Waits until every row queued so far has been stored or given up (tests, benchmarks).
  void Flush();

  TIntakeStats Stats() const;

 private:
  void Run();
  void StoreBatch(std::vector<TLogRow>& batch);
  void StoreTable(std::vector<const TLogRow*>& rows);
  bool EnsureConnected();  // caller holds FConnectionLock
  void ReportDrops(bool force);

  TZConnection& FConnection;
  TZQuery& FInsertQ;
  std::mutex& FConnectionLock;
  const TOptions FOptions;

  // Guards the queue, the counters, the stop flag and the drop report below.
  mutable std::mutex FLock;
  std::condition_variable FWake;     // rows arrived, or stop
  std::condition_variable FDrained;  // the writer finished a batch
  std::deque<TLogRow> FQueue;
  bool FStopping = false;
  bool FRunning = false;  // the writer thread exists (Start..Stop)
  bool FBusy = false;  // a batch is being stored
  TIntakeStats FStats;
  std::uint64_t FDropsUnreported = 0;
  std::chrono::steady_clock::time_point FLastDropReport{};

  // Writer thread only: the outage state.
  bool FOutage = false;
  std::uint64_t FNotStoredAtOutageStart = 0;
  std::chrono::milliseconds FRetryDelay{0};
  std::chrono::steady_clock::time_point FNextAttempt{};

  std::thread FThread;
};

}  // namespace orv
