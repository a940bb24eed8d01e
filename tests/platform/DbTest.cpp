#include <gtest/gtest.h>

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"

namespace orv {
namespace {

TEST(SplitHostPort, HostMayNameAPort) {
  struct Case { std::string text, host; int port; };
  const Case cases[] = {
      {"db.example", "db.example", 0}, {"127.0.0.1:3307", "127.0.0.1", 3307}, {"", "", 0},
      {"host:", "host:", 0},           {"host:abc", "host:abc", 0},         {"::1", "::1", 0},
      {"[::1]:3307", "::1", 3307},     {"[::1]", "::1", 0},
  };
  for (const auto& c : cases) {
    std::string host;
    int port = -1;
    SplitHostPort(c.text, host, port);
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

class DbFixture : public ::testing::Test {
 protected:
  void Connect(TZConnection& c, const test::TestDb& db) {
    c.HostName = db.HostPort();
    c.User = db.Server().User;
    c.Password = db.Server().Password;
    c.Database = db.Name();
    c.Connect();
  }
};

TEST_F(DbFixture, EscapedValuesArriveUnchanged) {
  ORV_REQUIRE_DB(db);
  TComponent owner(nullptr);
  auto* conn = new TZConnection(&owner);
  Connect(*conn, db);
  const std::string values[] = {"it's", "back\\slash", "quote\"d", std::string("nul\0byte", 8), "\xC3\xA4\xF0\x9F\x98\x80",
                                "'); drop table aliases; --"};
  for (const auto& v : values)
    conn->ExecuteDirect("insert into aliases (ip, description) values ('x','" + conn->Escape(v) + "')");
  auto* q = new TZReadOnlyQuery(&owner);
  q->Connection = conn;
  q->SQL.Add("select description from aliases order by id");
  q->Open();
  std::size_t i = 0;
  for (q->First(); !q->Eof(); q->Next()) EXPECT_EQ(q->FieldByName("DESCRIPTION").AsString(), values[i++]);
  EXPECT_EQ(i, std::size(values));
}

TEST_F(DbFixture, FieldsReadAsTextAndDateTime) {
  ORV_REQUIRE_DB(db);
  TComponent owner(nullptr);
  auto* conn = new TZConnection(&owner);
  Connect(*conn, db);
  conn->ExecuteDirect("insert into dhcplogs values ('2024-03-05 10:20:30','10.0.0.5','m','s','assigned'),"
                      "('2024-03-05 00:00:00','10.0.0.6','m','s','deassigned')");
  auto* q = new TZQuery(&owner);
  q->Connection = conn;
  q->SQL.Add("select * from dhcplogs order by time desc; ");  // a trailing "; " as the service writes it
  q->Open();
  EXPECT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->FieldByName("time").AsString(), "05.03.2024 10:20:30");
  q->Next();
  EXPECT_EQ(q->FieldByName("time").AsString(), "05.03.2024");
  EXPECT_EQ(q->FieldByName("ip").AsString(), "10.0.0.6");
  EXPECT_THROW(q->FieldByName("nope"), EDatabaseError);

  q->Close();
  q->SQL.Clear();
  q->SQL.Add("select * from settings where id < 0");
  q->Open();
  EXPECT_TRUE(q->Eof());
  EXPECT_EQ(q->FieldByName("dhcp_log_dir").AsString(), "");  // an empty dataset reads as empty values
}

TEST_F(DbFixture, FailuresRaiseWithTheServersMessage) {
  ORV_REQUIRE_DB(db);
  TComponent owner(nullptr);
  auto* conn = new TZConnection(&owner);
  Connect(*conn, db);
  try {
    conn->ExecuteDirect("insert into nosuchtable values (1)");
    FAIL();
  } catch (const EZSQLException& e) {
    EXPECT_STREQ(e.ClassName(), "EZSQLException");
    EXPECT_NE(std::string(e.what()).find("nosuchtable"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(conn->Connected());

  // A lost connection shows as not connected, so its users know to connect again.
  auto* victim = new TZConnection(&owner);
  Connect(*victim, db);
  auto* id = new TZReadOnlyQuery(&owner);
  id->Connection = victim;
  id->SQL.Add("select CONNECTION_ID() as id");
  id->Open();
  conn->ExecuteDirect("KILL " + id->FieldByName("id").AsString());
  EXPECT_THROW(victim->ExecuteDirect("select 1"), EZSQLException);
  EXPECT_FALSE(victim->Connected());

  auto* wrong = new TZConnection(&owner);
  wrong->HostName = db.HostPort();
  wrong->User = "nobody";
  wrong->Password = "wrong";
  EXPECT_THROW(wrong->Connect(), EZSQLException);
  EXPECT_FALSE(wrong->Connected());
}

TEST_F(DbFixture, AfterDisconnectRunsOnlyForAnOpenConnection) {
  ORV_REQUIRE_DB(db);
  TComponent owner(nullptr);
  auto* conn = new TZConnection(&owner);
  int calls = 0;
  conn->AfterDisconnect = [&](TObject*) { ++calls; };
  conn->Disconnect();
  EXPECT_EQ(calls, 0);
  Connect(*conn, db);
  conn->Disconnect();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orv
