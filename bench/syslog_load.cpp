// Load generator and row counter for the syslog intake benchmark.
//
//   syslog_load send  --port P --rate R --seconds S [--threads T] [--host 127.0.0.1]
//       sends R*S MikroTik-shaped datagrams (about 90% proxy, 10% dhcp), paced at R a
//       second with sendmmsg batches; every datagram carries its own sequence number, so
//       it gives exactly one row that no other datagram gives.
//   syslog_load limit --db HOST:PORT:USER:PASS:DATABASE --rows N [--batch-rows 4000]
//                     [--connections 1]
//       inserts the rows those N datagrams give straight into MariaDB, in multi-row
//       statements of the intake writer's shape, from one connection: what the database
//       takes with nothing else in the way.
//   syslog_load count --db ... --expect N [--settle-seconds 5] [--max-seconds 600]
//                     [--since EPOCH_MS] [--check]
//       waits until the row counts stop changing (or reach N), then prints stored, lost,
//       and the rate from EPOCH_MS to the last change; --check adds a checksum of the row
//       values, which matches between two databases holding the same rows.
//
// Only loopback is a sensible target: the sender has no flow control by design.
#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------
// The stream: datagram `seq` and the row it gives.

struct Row {
  bool Dhcp = false;
  // weblogs: url_base, url_full, ip.  dhcplogs: ip, mac, dhcpservername, kind.
  std::string V[4];
};

std::uint64_t Mix(std::uint64_t x) {  // splitmix64: varied but reproducible fields
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

const char* const kHosts[] = {"example.com",       "www.news-site.org", "cdn.static-files.net", "api.weather.io",
                              "mail.provider.com", "img.photos.example", "update.vendor.com",    "video.stream.tv",
                              "shop.store.example", "docs.wiki.org"};
const char* const kMethods[] = {"GET", "GET", "GET", "POST", "GET", "HEAD"};
const char* const kCache[] = {"MISS", "HIT", "MISS", "MISS"};

// Every tenth datagram is a dhcp line; the rest are proxy lines.
Row RowOf(std::uint64_t seq) {
  const std::uint64_t h = Mix(seq);
  Row r;
  char buf[256];
  if (seq % 10 == 9) {
    r.Dhcp = true;
    const std::uint64_t n = seq / 10;
    std::snprintf(buf, sizeof buf, "10.%u.%u.%u", unsigned((n >> 16) & 0xff), unsigned((n >> 8) & 0xff), unsigned(n & 0xff));
    r.V[0] = buf;
    std::snprintf(buf, sizeof buf, "00:11:%02X:%02X:%02X:%02X", unsigned((n >> 24) & 0xff), unsigned((n >> 16) & 0xff),
                  unsigned((n >> 8) & 0xff), unsigned(n & 0xff));
    r.V[1] = buf;
    r.V[2] = (h & 1) ? "dhcp1" : "srv-lan2";
    r.V[3] = (n % 2 == 0) ? "assigned" : "deassigned";
    return r;
  }
  const char* host = kHosts[h % std::size(kHosts)];
  std::snprintf(buf, sizeof buf, "%s/p%u/s%u/%" PRIu64 ".html", host, unsigned((h >> 8) % 97), unsigned((h >> 16) % 13), seq);
  r.V[0] = host;
  r.V[1] = buf;
  std::snprintf(buf, sizeof buf, "10.1.%u.%u", unsigned((h >> 24) % 8), unsigned(1 + (h >> 32) % 250));
  r.V[2] = buf;
  return r;
}

// The datagram: RFC 3164 header as a router with bsd-syslog=yes writes it, the tag being
// the logging prefix.
std::size_t DatagramOf(std::uint64_t seq, const char* stamp, char* out, std::size_t cap) {
  const Row r = RowOf(seq);
  const std::uint64_t h = Mix(seq);
  int n;
  if (r.Dhcp) {
    n = std::snprintf(out, cap, "<134>%s router dhcp: %s %s %s %s %s", stamp, r.V[2].c_str(), r.V[3].c_str(), r.V[0].c_str(),
                      r.V[3] == "assigned" ? "to" : "from", r.V[1].c_str());
  } else {
    n = std::snprintf(out, cap, "<134>%s router proxy: %s %s http://%s  action=allow cache=%s", stamp, r.V[2].c_str(),
                      kMethods[(h >> 40) % std::size(kMethods)], r.V[1].c_str(), kCache[(h >> 48) % std::size(kCache)]);
  }
  return n < 0 ? 0 : std::min<std::size_t>(std::size_t(n), cap - 1);
}

// ---------------------------------------------------------------------------------------
// Arguments.

struct Args {
  std::map<std::string, std::string> Values;
  bool Has(const std::string& k) const { return Values.count(k) != 0; }
  std::string Str(const std::string& k, const std::string& def = "") const {
    auto it = Values.find(k);
    return it == Values.end() ? def : it->second;
  }
  double Num(const std::string& k, double def) const {
    auto it = Values.find(k);
    return it == Values.end() ? def : std::strtod(it->second.c_str(), nullptr);
  }
};

Args ParseArgs(int argc, char** argv, int from) {
  Args a;
  for (int i = from; i < argc; ++i) {
    std::string k = argv[i];
    if (k.rfind("--", 0) != 0) throw std::runtime_error("unexpected argument " + k);
    k = k.substr(2);
    if (k == "check") {
      a.Values[k] = "1";
    } else {
      if (i + 1 >= argc) throw std::runtime_error("--" + k + " needs a value");
      a.Values[k] = argv[++i];
    }
  }
  return a;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---------------------------------------------------------------------------------------
// send

int Send(const Args& a) {
  const std::string host = a.Str("host", "127.0.0.1");
  const int port = int(a.Num("port", 0));
  const double rate = a.Num("rate", 0), seconds = a.Num("seconds", 0);
  const int threads = std::max(1, int(a.Num("threads", 2)));
  if (port <= 0 || rate <= 0 || seconds <= 0) throw std::runtime_error("send needs --port, --rate and --seconds");
  if (seconds > 3600) throw std::runtime_error("--seconds above 3600: the load is meant to be bounded");

  sockaddr_storage dest{};
  socklen_t destLen;
  if (host.find(':') != std::string::npos) {
    auto& d = reinterpret_cast<sockaddr_in6&>(dest);
    d.sin6_family = AF_INET6;
    d.sin6_port = htons(std::uint16_t(port));
    if (inet_pton(AF_INET6, host.c_str(), &d.sin6_addr) != 1) throw std::runtime_error("bad address " + host);
    if (!IN6_IS_ADDR_LOOPBACK(&d.sin6_addr)) throw std::runtime_error("only loopback is a target");
    destLen = sizeof d;
  } else {
    auto& d = reinterpret_cast<sockaddr_in&>(dest);
    d.sin_family = AF_INET;
    d.sin_port = htons(std::uint16_t(port));
    if (inet_pton(AF_INET, host.c_str(), &d.sin_addr) != 1) throw std::runtime_error("bad address " + host);
    if ((ntohl(d.sin_addr.s_addr) >> 24) != 127) throw std::runtime_error("only loopback is a target");
    destLen = sizeof d;
  }

  const std::uint64_t total = std::uint64_t(rate * seconds);
  std::atomic<std::uint64_t> sent{0}, failed{0};
  const auto start = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      // This thread's share: a contiguous range of sequence numbers, at rate/threads a second.
      const std::uint64_t first = total * std::uint64_t(t) / std::uint64_t(threads);
      const std::uint64_t last = total * std::uint64_t(t + 1) / std::uint64_t(threads);
      const double myRate = rate / threads;
      const int fd = ::socket(dest.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        std::perror("socket");
        return;
      }
      const int sndbuf = 8 << 20;
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
      constexpr unsigned kBatch = 64;
      constexpr std::size_t kMax = 512;
      std::vector<char> buf(kBatch * kMax);
      std::vector<iovec> iov(kBatch);
      std::vector<mmsghdr> hdr(kBatch);
      char stamp[32] = "";
      std::time_t stampOf = 0;
      std::uint64_t next = first;
      while (next < last) {
        const double elapsed = Seconds(Clock::now() - start);
        const std::uint64_t due = std::min<std::uint64_t>(last, first + std::uint64_t(elapsed * myRate));
        if (due <= next) {
          // Sleep until one more batch is due, rather than spin.
          const double wait = std::max(20e-6, double(std::min<std::uint64_t>(kBatch, last - next)) / myRate -
                                                  (elapsed - double(next - first) / myRate));
          std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.01)));
          continue;
        }
        const std::time_t now = std::time(nullptr);
        if (now != stampOf) {
          stampOf = now;
          std::tm tm{};
          ::localtime_r(&now, &tm);
          std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &tm);
        }
        const unsigned n = unsigned(std::min<std::uint64_t>(kBatch, due - next));
        for (unsigned i = 0; i < n; ++i) {
          char* p = buf.data() + i * kMax;
          iov[i] = {p, DatagramOf(next + i, stamp, p, kMax)};
          hdr[i] = {};
          hdr[i].msg_hdr.msg_iov = &iov[i];
          hdr[i].msg_hdr.msg_iovlen = 1;
          hdr[i].msg_hdr.msg_name = &dest;
          hdr[i].msg_hdr.msg_namelen = destLen;
        }
        unsigned done = 0;
        while (done < n) {
          const int r = ::sendmmsg(fd, hdr.data() + done, n - done, 0);
          if (r < 0) {
            if (errno == EINTR) continue;
            // ENOBUFS, ECONNREFUSED from an earlier datagram: this one is lost at the sender.
            failed.fetch_add(1);
            ++done;
            continue;
          }
          done += unsigned(r);
        }
        sent.fetch_add(n);
        next += n;
      }
      ::close(fd);
    });
  }
  for (auto& th : pool) th.join();
  const double took = Seconds(Clock::now() - start);
  const std::uint64_t ok = sent.load() - failed.load();
  std::printf("send: sent=%" PRIu64 " failed=%" PRIu64 " seconds=%.2f rate=%.0f/s (asked %.0f/s, %d threads)\n", ok,
              failed.load(), took, double(ok) / took, rate, threads);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Database side.

struct Db {
  MYSQL* H = nullptr;
  explicit Db(const std::string& spec) {
    // HOST:PORT:USER:PASS:DATABASE
    std::vector<std::string> part;
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
      const std::size_t at = spec.find(':', from);
      if (at == std::string::npos) throw std::runtime_error("--db wants HOST:PORT:USER:PASS:DATABASE");
      part.push_back(spec.substr(from, at - from));
      from = at + 1;
    }
    part.push_back(spec.substr(from));
    H = mysql_init(nullptr);
    mysql_options(H, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(H, part[0].c_str(), part[2].c_str(), part[3].c_str(), part[4].c_str(),
                            unsigned(std::stoi(part[1])), nullptr, 0))
      throw std::runtime_error(std::string("connect: ") + mysql_error(H));
  }
  ~Db() { mysql_close(H); }
  void Exec(const std::string& sql) {
    if (mysql_real_query(H, sql.data(), sql.size()) != 0) throw std::runtime_error(std::string("query: ") + mysql_error(H));
  }
  std::vector<std::string> Row1(const std::string& sql) {
    Exec(sql);
    MYSQL_RES* res = mysql_store_result(H);
    if (!res) throw std::runtime_error(std::string("result: ") + mysql_error(H));
    std::vector<std::string> out;
    if (MYSQL_ROW row = mysql_fetch_row(res))
      for (unsigned i = 0; i < mysql_num_fields(res); ++i) out.push_back(row[i] ? row[i] : "");
    mysql_free_result(res);
    return out;
  }
  std::uint64_t Count(const std::string& sql) {
    const auto r = Row1(sql);
    return r.empty() || r[0].empty() ? 0 : std::strtoull(r[0].c_str(), nullptr, 10);
  }
  void Append(std::string& out, const std::string& v) {
    const std::size_t at = out.size();
    out.resize(at + v.size() * 2 + 1);
    out.resize(at + mysql_real_escape_string(H, &out[at], v.data(), (unsigned long)v.size()));
  }
};

// The statements the intake writer runs: one table at a time, NOW() for the time. With
// --connections C, C clients share the rows, to see what a writer with more connections
// could reach.
int Limit(const Args& a) {
  const std::string spec = a.Str("db");
  const std::uint64_t rows = std::uint64_t(a.Num("rows", 0));
  const std::size_t batchRows = std::size_t(a.Num("batch-rows", 4000));
  const int connections = std::max(1, int(a.Num("connections", 1)));
  const std::size_t maxBytes = 4 << 20;
  if (rows == 0) throw std::runtime_error("limit needs --rows");

  std::atomic<std::uint64_t> statements{0}, inserted{0};
  std::atomic<bool> failed{false}, finished{false};
  const auto start = Clock::now();
  std::vector<std::thread> pool;
  for (int c = 0; c < connections; ++c) {
    pool.emplace_back([&, c] {
      try {
        Db db(spec);
        const std::uint64_t first = rows * std::uint64_t(c) / std::uint64_t(connections);
        const std::uint64_t last = rows * std::uint64_t(c + 1) / std::uint64_t(connections);
        std::vector<Row> batch;
        std::string sql;
        std::uint64_t inSql = 0;
        for (std::uint64_t seq = first; seq < last;) {
          batch.clear();
          for (; seq < last && batch.size() < batchRows; ++seq) batch.push_back(RowOf(seq));
          for (const bool dhcp : {false, true}) {
            auto flush = [&] {
              if (sql.empty()) return;
              db.Exec(sql);
              statements.fetch_add(1);
              inserted.fetch_add(inSql);
              sql.clear();
              inSql = 0;
            };
            for (const Row& r : batch) {
              if (r.Dhcp != dhcp) continue;
              if (sql.size() > maxBytes) flush();
              sql += sql.empty() ? (dhcp ? "insert into dhcplogs  (time, ip, mac, dhcpservername, kind) values "
                                         : "insert into weblogs  (time, url_base, url_full, ip) values ")
                                 : ",";
              sql += "(NOW(),'";
              for (int i = 0; i < (dhcp ? 4 : 3); ++i) {
                if (i) sql += "','";
                db.Append(sql, r.V[i]);
              }
              sql += "')";
              ++inSql;
            }
            flush();
          }
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "syslog_load: %s\n", e.what());
        failed = true;
      }
    });
  }
  // The rate over time, to stderr: a database that slows down as its tables grow, or
  // stalls while flushing, shows here and not in the average.
  std::thread progress([&] {
    std::uint64_t before = 0;
    auto at = start;
    while (!finished.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (Clock::now() - at < std::chrono::seconds(5)) continue;
      const std::uint64_t now = inserted.load();
      std::fprintf(stderr, "limit: t=%.0fs rows=%" PRIu64 " rate=%.0f/s\n", Seconds(Clock::now() - start), now,
                   double(now - before) / Seconds(Clock::now() - at));
      before = now;
      at = Clock::now();
    }
  });
  for (auto& th : pool) th.join();
  finished = true;
  progress.join();
  const double took = Seconds(Clock::now() - start);
  Db db(spec);
  const std::uint64_t stored = db.Count("select count(*) from weblogs") + db.Count("select count(*) from dhcplogs");
  std::printf("limit: rows=%" PRIu64 " stored=%" PRIu64 " statements=%" PRIu64 " connections=%d batch=%zu seconds=%.2f rate=%.0f/s\n",
              rows, stored, statements.load(), connections, batchRows, took, double(stored) / took);
  return failed ? 1 : 0;
}

int Count(const Args& a) {
  Db db(a.Str("db"));
  const std::uint64_t expect = std::uint64_t(a.Num("expect", 0));
  const double settle = a.Num("settle-seconds", 5), maxSeconds = a.Num("max-seconds", 600);
  // The send started at EPOCH_MS (wall clock, shared with the script); default: now.
  const double sinceMs = a.Num("since", 0);
  auto wallMs = [] {
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  };
  const double since = sinceMs > 0 ? sinceMs : wallMs();

  // Cheap while polling: weblogs' highest id moves with every insert; dhcplogs is small.
  auto probe = [&] {
    return db.Count("select coalesce(max(id),0) from weblogs") * 1000003ULL + db.Count("select count(*) from dhcplogs");
  };
  auto exact = [&] { return db.Count("select count(*) from weblogs") + db.Count("select count(*) from dhcplogs"); };

  // Rows so far, cheaply: ids of weblogs are handed out in consecutive blocks per statement.
  auto approx = [&] {
    return db.Count("select coalesce(max(id),0) from weblogs") + db.Count("select count(*) from dhcplogs");
  };
  // Insert statements the server ran: rows per statement shows the writer's batching.
  auto inserts = [&] {
    const auto r = db.Row1("show global status like 'Com_insert'");
    return r.size() < 2 ? 0 : std::strtoull(r[1].c_str(), nullptr, 10);
  };
  const auto begin = Clock::now();
  auto progressAt = begin;
  std::uint64_t progressRows = approx(), progressInserts = inserts();
  std::uint64_t last = probe();
  double lastChangeMs = wallMs();
  auto lastChange = Clock::now();
  while (Seconds(Clock::now() - begin) < maxSeconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (Clock::now() - progressAt >= std::chrono::seconds(5)) {
      const std::uint64_t rows = approx(), statements = inserts();
      std::fprintf(stderr, "count: t=%.0fs rows=%" PRIu64 " rate=%.0f/s rows/statement=%.0f\n", (wallMs() - since) / 1000.0,
                   rows, double(rows - progressRows) / Seconds(Clock::now() - progressAt),
                   double(rows - progressRows) / double(std::max<std::uint64_t>(1, statements - progressInserts)));
      progressRows = rows;
      progressInserts = statements;
      progressAt = Clock::now();
    }
    const std::uint64_t now = probe();
    if (now != last) {
      last = now;
      lastChange = Clock::now();
      lastChangeMs = wallMs();
      // A full count scans the table: only once the cheap figure says all may be there.
      if (expect && approx() >= expect && exact() >= expect) break;
    } else if (Seconds(Clock::now() - lastChange) >= settle) {
      break;
    }
  }
  const std::uint64_t stored = exact();
  const double took = std::max(1e-3, (lastChangeMs - since) / 1000.0);
  std::printf("count: expected=%" PRIu64 " stored=%" PRIu64 " lost=%" PRId64 " seconds=%.2f rate=%.0f/s\n", expect, stored,
              std::int64_t(expect) - std::int64_t(stored), took, double(stored) / took);
  if (a.Has("check")) {
    // Order-free digests of the values: the same rows give the same figures in any
    // database, and a duplicate or a changed value changes them. No temporary table needed.
    try {
      const auto w = db.Row1("select count(*), coalesce(sum(crc32(concat_ws('|',url_base,url_full,ip))),0) from weblogs");
      const auto d =
          db.Row1("select count(*), coalesce(sum(crc32(concat_ws('|',ip,mac,dhcpservername,kind))),0) from dhcplogs");
      std::printf("check: weblogs rows=%s digest=%s  dhcplogs rows=%s digest=%s\n", w[0].c_str(), w[1].c_str(), d[0].c_str(),
                  d[1].c_str());
    } catch (const std::exception& e) {
      std::printf("check: not available (%s)\n", e.what());
    }
  }
  return 0;
}

// The digests of the first N rows of the stream, as `count --check` would print them for a
// database holding exactly those rows.
int Expect(const Args& a) {
  const std::uint64_t rows = std::uint64_t(a.Num("rows", 0));
  std::uint64_t wn = 0, dn = 0, wd = 0, dd = 0;
  auto crc = [](const std::string& s) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char ch : s) {
      c ^= ch;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return std::uint64_t(c ^ 0xffffffffu);
  };
  for (std::uint64_t seq = 0; seq < rows; ++seq) {
    const Row r = RowOf(seq);
    if (r.Dhcp) {
      ++dn;
      dd += crc(r.V[0] + '|' + r.V[1] + '|' + r.V[2] + '|' + r.V[3]);
    } else {
      ++wn;
      wd += crc(r.V[0] + '|' + r.V[1] + '|' + r.V[2]);
    }
  }
  std::printf("check: weblogs rows=%" PRIu64 " digest=%" PRIu64 "  dhcplogs rows=%" PRIu64 " digest=%" PRIu64 "\n", wn, wd, dn,
              dd);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s send --port P --rate R --seconds S [--threads T] [--host 127.0.0.1]\n"
                 "       %s limit --db HOST:PORT:USER:PASS:DB --rows N [--batch-rows 4000] [--connections 1]\n"
                 "       %s count --db HOST:PORT:USER:PASS:DB --expect N [--settle-seconds 5] [--max-seconds 600] "
                 "[--since EPOCH_MS] [--check]\n"
                 "       %s expect --rows N\n",
                 argv[0], argv[0], argv[0], argv[0]);
    return 2;
  }
  try {
    const std::string mode = argv[1];
    const Args a = ParseArgs(argc, argv, 2);
    if (mode == "send") return Send(a);
    if (mode == "limit") return Limit(a);
    if (mode == "count") return Count(a);
    if (mode == "expect") return Expect(a);
    throw std::runtime_error("unknown mode " + mode);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "syslog_load: %s\n", e.what());
    return 1;
  }
}
