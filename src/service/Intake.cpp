#include "service/Intake.h"

#include <algorithm>

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/Text.h"
#include "service/DebugLog.h"

namespace orv {

std::string GetDelimitedField(std::string_view text, char delimiter, int index) {
  for (int i = 1; i < index; ++i) {
    const std::size_t at = text.find(delimiter);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return std::string(text.substr(0, text.find(delimiter)));
}

TLogRow::TLogRow(TTable table, std::initializer_list<std::string_view> values) : FTable(table) {
  if (values.size() > kMaxValues) throw std::invalid_argument("a log row has at most four values");
  std::size_t size = 0;
  for (const auto v : values) size += v.size();
  FData.reserve(size);
  for (const auto v : values) {
    FData.append(v);
    FEnds[FCount++] = static_cast<std::uint32_t>(FData.size());
  }
}

std::string_view TLogRow::Value(std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : FEnds[index - 1];
  return std::string_view(FData).substr(begin, FEnds[index] - begin);
}

std::optional<TLogRow> RowFromMessage(const TIdSysLogMessage& msg) {
  const std::string process = GetDelimitedField(msg.Msg.Process, ' ', 1);
  if (process != "proxy" && process != "dhcp") return std::nullopt;
  // The columns are utf8mb4: a router's stray byte must not cost the whole row.
  const std::string content = SanitizeUtf8(msg.Msg.Content);
  if (process == "proxy") {
    return TLogRow{TLogRow::TTable::weblogs,
                   {Trim(GetDelimitedField(content, '/', 3)),
                    Trim(Utf8DeleteFirst(GetDelimitedField(content, ' ', 3), 7)),
                    Trim(GetDelimitedField(content, ' ', 1))}};
  }
  const std::string event = GetDelimitedField(content, ' ', 2);
  if (event != "assigned" && event != "deassigned") return std::nullopt;
  return TLogRow{TLogRow::TTable::dhcplogs,
                 {Trim(GetDelimitedField(content, ' ', 3)), Trim(GetDelimitedField(content, ' ', 5)),
                  Trim(GetDelimitedField(content, ' ', 1)), event}};
}

namespace {

// The statement texts, per table: its head and the row tuple "(NOW(),'a','b',...)".
const char* StatementHead(TLogRow::TTable table) {
  return table == TLogRow::TTable::weblogs ? "insert into weblogs  (time, url_base, url_full, ip) values "
                                           : "insert into dhcplogs  (time, ip, mac, dhcpservername, kind) values ";
}

void AppendTuple(std::string& out, const TLogRow& row, const TEscapeAppender& escape) {
  out += "(NOW(),'";
  for (std::size_t i = 0; i < row.Count(); ++i) {
    if (i) out += "','";
    escape(out, row.Value(i));
  }
  out += "')";
}

// What a row adds to a statement at most: every byte escaped, quotes and commas.
std::size_t TupleBytes(const TLogRow& row) { return row.Bytes() * 2 + 16 + row.Count() * 3; }

}  // namespace

std::string InsertStatement(const TLogRow& row, const TEscapeAppender& escape) {
  std::string sql = StatementHead(row.Table());
  AppendTuple(sql, row, escape);
  sql += "; ";
  return sql;
}

std::string MultiRowInsertStatement(const std::vector<const TLogRow*>& rows, const TEscapeAppender& escape) {
  std::string sql = StatementHead(rows.front()->Table());
  std::size_t bytes = sql.size() + 2;
  for (const TLogRow* row : rows) bytes += TupleBytes(*row) + 1;
  sql.reserve(bytes);  // one allocation: the escaper appends in place
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) sql += ',';
    AppendTuple(sql, *rows[i], escape);
  }
  sql += "; ";
  return sql;
}

TIntakeWriter::TIntakeWriter(TZConnection& connection, TZQuery& insertQ, std::mutex& connectionLock)
    : TIntakeWriter(connection, insertQ, connectionLock, TOptions{}) {}

TIntakeWriter::TIntakeWriter(TZConnection& connection, TZQuery& insertQ, std::mutex& connectionLock, TOptions options)
    : FConnection(connection), FInsertQ(insertQ), FConnectionLock(connectionLock), FOptions(options) {}

TIntakeWriter::~TIntakeWriter() { Stop(); }

void TIntakeWriter::Start() {
  std::lock_guard lock(FLock);
  if (FRunning) return;
  FStopping = false;
  FRunning = true;
  FThread = std::thread([this] { Run(); });
}

void TIntakeWriter::Stop() {
  {
    std::lock_guard lock(FLock);
    if (!FRunning) return;
    FStopping = true;
  }
  FWake.notify_all();
  FThread.join();
  std::lock_guard lock(FLock);
  FRunning = false;
}

bool TIntakeWriter::Push(TLogRow row) {
  {
    std::lock_guard lock(FLock);
    if (FQueue.size() < FOptions.QueueCapacity) {
      FQueue.push_back(std::move(row));
      ++FStats.Queued;
      // The writer sleeps on an empty queue, or waits for a batch's worth.
      if (FQueue.size() == 1 || FQueue.size() == FOptions.MinBatchRows) FWake.notify_one();
      return true;
    }
    ++FStats.NotStored;
    ++FDropsUnreported;
  }
  ReportDrops(false);
  return false;
}

void TIntakeWriter::ReportDrops(bool force) {
  std::uint64_t count;
  {
    std::lock_guard lock(FLock);
    const auto now = std::chrono::steady_clock::now();
    if (FDropsUnreported == 0 || (!force && now - FLastDropReport < FOptions.ReportEvery)) return;
    count = FDropsUnreported;
    FDropsUnreported = 0;
    FLastDropReport = now;
  }
  WriteDebugLogOrReport("Syslog queue full: " + std::to_string(count) + " datagrams were not stored");
}

void TIntakeWriter::Flush() {
  std::unique_lock lock(FLock);
  FDrained.wait(lock, [this] { return (FQueue.empty() && !FBusy) || FOutage || !FRunning || FStopping; });
}

TIntakeStats TIntakeWriter::Stats() const {
  std::lock_guard lock(FLock);
  return FStats;
}

void TIntakeWriter::Run() {
  bool stopSeen = false;
  bool coalesced = false;  // this batch has had its wait for more rows
  for (;;) {
    std::vector<TLogRow> batch;
    {
      std::unique_lock lock(FLock);
      FBusy = false;
      FDrained.notify_all();
      for (;;) {
        if (FStopping && !stopSeen) {
          stopSeen = true;
          FNextAttempt = {};  // one more connection attempt before giving up at stop
        }
        if (FQueue.empty()) {
          if (FStopping) goto done;
          FWake.wait(lock);
          continue;
        }
        if (FOutage && !FStopping && std::chrono::steady_clock::now() < FNextAttempt) {
          FWake.wait_until(lock, FNextAttempt);
          continue;
        }
        if (FQueue.size() < FOptions.MinBatchRows && !FStopping && !coalesced) {
          coalesced = true;
          FWake.wait_for(lock, FOptions.CoalesceFor,
                         [this] { return FQueue.size() >= FOptions.MinBatchRows || FStopping; });
          continue;
        }
        break;
      }
      coalesced = false;
      const std::size_t n = std::min(FQueue.size(), FOptions.MaxBatchRows);
      batch.assign(std::make_move_iterator(FQueue.begin()), std::make_move_iterator(FQueue.begin() + static_cast<std::ptrdiff_t>(n)));
      FQueue.erase(FQueue.begin(), FQueue.begin() + static_cast<std::ptrdiff_t>(n));
      FBusy = true;
    }
    ReportDrops(false);
    StoreBatch(batch);
    if (batch.empty()) continue;
    // The database is away: the rows wait at the head of the queue, or are given up at stop.
    std::uint64_t lost = 0;
    {
      std::lock_guard lock(FLock);
      if (FStopping) {
        lost = batch.size() + FQueue.size();
        FStats.NotStored += lost;
        FQueue.clear();
      } else {
        FQueue.insert(FQueue.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
      }
    }
    if (lost)
      WriteDebugLogOrReport("Database unavailable at stop: " + std::to_string(lost) + " syslog rows were not stored");
  }
done:
  {
    std::lock_guard lock(FLock);
    FBusy = false;
  }
  FDrained.notify_all();
  ReportDrops(true);
}

bool TIntakeWriter::EnsureConnected() {
  const auto now = std::chrono::steady_clock::now();
  if (!FConnection.Connected()) {
    if (now < FNextAttempt) return false;
    try {
      FConnection.Connect();
    } catch (const std::exception& e) {
      FRetryDelay = std::clamp(FRetryDelay * 2, FOptions.FirstRetry, FOptions.MaxRetry);
      FNextAttempt = now + FRetryDelay;
      if (!FOutage) {
        std::lock_guard lock(FLock);
        FOutage = true;
        FNotStoredAtOutageStart = FStats.NotStored;
        FDrained.notify_all();
      }
      if (FRetryDelay == FOptions.FirstRetry)
        WriteDebugLogOrReport(std::string("Database unavailable, syslog rows are held until it returns: ") + e.what());
      return false;
    }
  }
  FRetryDelay = std::chrono::milliseconds(0);
  if (FOutage) {
    std::uint64_t notStored;
    {
      std::lock_guard lock(FLock);
      FOutage = false;
      notStored = FStats.NotStored - FNotStoredAtOutageStart;
    }
    WriteDebugLogOrReport("Database available again: " + std::to_string(notStored) +
                          " syslog rows were not stored during the outage");
  }
  return true;
}

void TIntakeWriter::StoreBatch(std::vector<TLogRow>& batch) {
  std::lock_guard connection(FConnectionLock);
  if (!EnsureConnected()) return;
  const TEscapeAppender escape = [this](std::string& out, std::string_view v) { FConnection.AppendEscaped(out, v); };
  std::vector<bool> done(batch.size(), false);
  std::uint64_t stored = 0, failed = 0, statements = 0;

  // Runs one statement; false when the connection is gone (the rows stay for later).
  // Single rows go through the insert query; multi-row statements, megabytes long, straight
  // to the connection rather than being copied into the query's SQL lines and out again.
  auto run = [&](const std::string& sql, bool singleRow) -> bool {
    try {
      if (singleRow) {
        FInsertQ.Close();
        FInsertQ.SQL.Clear();
        FInsertQ.SQL.Add(sql);
        FInsertQ.ExecSQL();
      } else {
        FConnection.ExecuteDirect(sql);
      }
      ++statements;
      return true;
    } catch (const std::exception& e) {
      if (!FConnection.Connected()) return false;
      if (singleRow) {
        ++failed;
        WriteDebugLogOrReport(std::string(ExceptionClassName(e)) + " error raised, with message : " + e.what());
      }
      throw;
    }
  };

  bool connectionLost = false;
  for (const auto table : {TLogRow::TTable::weblogs, TLogRow::TTable::dhcplogs}) {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < batch.size(); ++i)
      if (batch[i].Table() == table) indexes.push_back(i);
    std::size_t next = 0;
    while (next < indexes.size() && !connectionLost) {
      // One chunk: as many rows as fit the statement size.
      std::vector<const TLogRow*> chunk;
      std::size_t bytes = 0, end = next;
      for (; end < indexes.size(); ++end) {
        const TLogRow& row = batch[indexes[end]];
        const std::size_t rowBytes = TupleBytes(row);
        if (!chunk.empty() && bytes + rowBytes > FOptions.MaxStatementBytes) break;
        chunk.push_back(&row);
        bytes += rowBytes;
      }
      try {
        if (!run(MultiRowInsertStatement(chunk, escape), chunk.size() == 1)) {
          connectionLost = true;
          break;
        }
        for (std::size_t k = next; k < end; ++k) done[indexes[k]] = true;
        stored += chunk.size();
      } catch (const std::exception&) {
        if (chunk.size() == 1) {
          done[indexes[next]] = true;  // refused and reported
        } else {
          // One refused row fails the whole statement: retry row by row, so only that row is lost.
          for (std::size_t k = next; k < end && !connectionLost; ++k) {
            try {
              if (!run(InsertStatement(batch[indexes[k]], escape), true)) {
                connectionLost = true;
                break;
              }
              ++stored;
            } catch (const std::exception&) {
              // Already counted and written to the debug log by run(); the next row goes on.
            }
            done[indexes[k]] = true;
          }
        }
      }
      next = end;
    }
  }
  {
    std::lock_guard lock(FLock);
    FStats.Stored += stored;
    FStats.Failed += failed;
    FStats.Statements += statements;
  }
  std::vector<TLogRow> left;
  for (std::size_t i = 0; i < batch.size(); ++i)
    if (!done[i]) left.push_back(std::move(batch[i]));
  batch = std::move(left);
}

}  // namespace orv
