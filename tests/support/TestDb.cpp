#include "support/TestDb.h"

#include <mysql.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orv::test {
namespace {

std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

void Check(st_mysql* h, int rc, const std::string& sql) {
  if (rc != 0) throw std::runtime_error("SQL failed: " + std::string(mysql_error(h)) + " in: " + sql);
}

}  // namespace

std::optional<DbServer> DbServer::FromEnvironment() {
  const char* port = std::getenv("ORV_TEST_DB_PORT");
  if (!port || !*port) return std::nullopt;
  return DbServer{Env("ORV_TEST_DB_HOST", "127.0.0.1"), std::atoi(port), Env("ORV_TEST_DB_USER", "orvane"),
                  Env("ORV_TEST_DB_PASSWORD", "orvane")};
}

TestDb::TestDb(const DbServer& server) : FServer(server) {
  static std::atomic<int> counter{0};
  FName = "orvtest_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  FHandle = mysql_init(nullptr);
  mysql_options(FHandle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(FHandle, server.Host.c_str(), server.User.c_str(), server.Password.c_str(), nullptr,
                          static_cast<unsigned>(server.Port), nullptr, 0))
    throw std::runtime_error(std::string("cannot reach the test database: ") + mysql_error(FHandle));
  Exec("DROP DATABASE IF EXISTS `" + FName + "`");
  Exec("CREATE DATABASE `" + FName + "` CHARACTER SET utf8mb4");
  Exec("USE `" + FName + "`");
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/scripts/schema.sql");
  std::stringstream all;
  all << in.rdbuf();
  // The schema's statements end with ";" at a line end; comments are whole lines.
  std::string statement, line;
  std::istringstream lines(all.str());
  while (std::getline(lines, line)) {
    if (line.rfind("--", 0) == 0) continue;
    statement += line + "\n";
    if (!line.empty() && line.back() == ';') {
      Exec(statement);
      statement.clear();
    }
  }
}

TestDb::~TestDb() {
  if (!FHandle) return;
  mysql_query(FHandle, ("DROP DATABASE IF EXISTS `" + FName + "`").c_str());
  mysql_close(FHandle);
}

void TestDb::Exec(const std::string& sql) {
  Check(FHandle, mysql_real_query(FHandle, sql.data(), sql.size()), sql);
  if (MYSQL_RES* r = mysql_store_result(FHandle)) mysql_free_result(r);
}

std::vector<std::vector<std::string>> TestDb::Rows(const std::string& sql) {
  Check(FHandle, mysql_real_query(FHandle, sql.data(), sql.size()), sql);
  std::vector<std::vector<std::string>> rows;
  MYSQL_RES* r = mysql_store_result(FHandle);
  if (!r) return rows;
  const unsigned n = mysql_num_fields(r);
  while (MYSQL_ROW row = mysql_fetch_row(r)) {
    const unsigned long* len = mysql_fetch_lengths(r);
    std::vector<std::string> out;
    for (unsigned i = 0; i < n; ++i) out.push_back(row[i] ? std::string(row[i], len[i]) : "<null>");
    rows.push_back(std::move(out));
  }
  mysql_free_result(r);
  return rows;
}

long long TestDb::Count(const std::string& table) {
  return std::stoll(Rows("SELECT COUNT(*) FROM " + table)[0][0]);
}

}  // namespace orv::test
