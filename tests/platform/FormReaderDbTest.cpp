// A connection and a query read from a form resource against the private MariaDB:
// "Connected = True" waits for Loaded, when the rest of the connection's settings are in.
#include <gtest/gtest.h>

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/rtti/ClassInfo.h"
#include "platform/rtti/FormReader.h"
#include "support/TestDb.h"

namespace orv {
namespace {

TEST(FormReaderDb, ConnectedWaitsForTheOtherSettings) {
  ORV_REQUIRE_DB(db);
  RegisterClasses({&TZConnection::StaticClass(), &TZQuery::StaticClass()});
  TComponent module(nullptr);
  ReadComponentText(module, "object Module1: TComponent\n"
                            "  object Conn: TZConnection\n"
                            "    Connected = True\n"
                            "    HostName = '" + db.HostPort() + "'\n"
                            "    User = '" + db.Server().User + "'\n"
                            "    Password = '" + db.Server().Password + "'\n"
                            "    Database = '" + db.Name() + "'\n"
                            "  end\n"
                            "  object Q: TZQuery\n"
                            "    Connection = Conn\n"
                            "    SQL.Strings = (\n"
                            "      'select 6*7 as answer')\n"
                            "  end\n"
                            "end\n");
  auto* conn = dynamic_cast<TZConnection*>(module.FindComponent("Conn"));
  auto* query = dynamic_cast<TZQuery*>(module.FindComponent("Q"));
  ASSERT_TRUE(conn && query);
  EXPECT_TRUE(conn->Connected());
  query->Open();
  EXPECT_EQ(query->FieldByName("answer").AsString(), "42");

  // The query hears of its connection's end and drops the reference.
  delete conn;
  EXPECT_EQ(query->Connection, nullptr);
}

}  // namespace
}  // namespace orv
