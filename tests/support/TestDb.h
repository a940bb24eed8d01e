// A fresh database per test on the private MariaDB that scripts/test.sh starts, loaded
// with the real schema, and a plain client to read and write its rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct st_mysql;

namespace orv::test {

struct DbServer {
  std::string Host;
  int Port = 0;
  std::string User, Password;
  // From ORV_TEST_DB_*; the test is skipped when they are not set.
  static std::optional<DbServer> FromEnvironment();
};

class TestDb {
 public:
  // Creates database `orvtest_<unique>` with the schema; dropped by the destructor.
  explicit TestDb(const DbServer& server);
  ~TestDb();
  TestDb(const TestDb&) = delete;
  TestDb& operator=(const TestDb&) = delete;

  const DbServer& Server() const { return FServer; }
  const std::string& Name() const { return FName; }
  std::string HostPort() const { return FServer.Host + ":" + std::to_string(FServer.Port); }

  void Exec(const std::string& sql);
  // Every row of a query, NULL as "<null>".
  std::vector<std::vector<std::string>> Rows(const std::string& sql);
  long long Count(const std::string& table);

 private:
  DbServer FServer;
  std::string FName;
  st_mysql* FHandle = nullptr;
};

}  // namespace orv::test

// Skips the current test when no test database server is configured.
#define ORV_REQUIRE_DB(var)                                                    \
  auto var##_server = ::orv::test::DbServer::FromEnvironment();                \
  if (!var##_server) GTEST_SKIP() << "ORV_TEST_DB_PORT is not set";           \
  ::orv::test::TestDb var(*var##_server)
