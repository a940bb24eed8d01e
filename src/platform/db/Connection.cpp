#include "platform/db/Connection.h"

#include <mysql.h>
#include <errmsg.h>

#include "platform/rtti/Published.h"
#include "platform/text/Text.h"

namespace orv {

ORV_PUBLISHED(TZConnection, TComponent) {
  c.Prop<&TZConnection::Protocol>("Protocol");
  c.Prop<&TZConnection::HostName>("HostName");
  c.Prop<&TZConnection::Port>("Port").Default = Value(0);
  c.Prop<&TZConnection::Database>("Database");
  c.Prop<&TZConnection::User>("User");
  c.Prop<&TZConnection::Password>("Password");
  c.Prop<&TZConnection::ControlsCodePage>("ControlsCodePage");
  c.Prop<&TZConnection::UTF8StringsAsWideField>("UTF8StringsAsWideField").Default = Value(false);
  c.Prop<&TZConnection::Properties>("Properties");
  c.Prop<&TZConnection::Connected, &TZConnection::SetConnected>("Connected").Default = Value(false);
  c.Prop<&TZConnection::AfterDisconnect>("AfterDisconnect");
}

void SplitHostPort(const std::string& text, std::string& host, int& port) {
  host = text;
  port = 0;
  std::size_t colon;
  if (!text.empty() && text.front() == '[') {  // "[::1]:3307"
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return;
    host = text.substr(1, close - 1);
    colon = close + 1 < text.size() && text[close + 1] == ':' ? close + 1 : std::string::npos;
  } else {
    colon = text.find(':');
    if (colon != text.rfind(':')) return;  // a bare IPv6 address names no port
  }
  if (colon == std::string::npos) return;
  const std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return;
  port = std::stoi(digits);
  if (text.front() != '[') host = text.substr(0, colon);
}

TZConnection::~TZConnection() {
  if (FHandle) mysql_close(FHandle);  // quietly: no reconnect handler while being freed
}

void TZConnection::Connect() {
  if (FHandle) return;
  MYSQL* h = mysql_init(nullptr);
  if (!h) throw EZSQLException("SQL Error: out of memory");
  const unsigned timeout = 5;
  mysql_options(h, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(h, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  std::string host;
  int port = Port;
  int namedPort = 0;
  SplitHostPort(HostName, host, namedPort);
  if (port == 0) port = namedPort;
  // No CLIENT_MULTI_STATEMENTS: one statement per call, always.
  if (!mysql_real_connect(h, host.empty() ? nullptr : host.c_str(), User.c_str(), Password.c_str(),
                          Database.empty() ? nullptr : Database.c_str(), static_cast<unsigned>(port), nullptr, 0)) {
    const std::string message = std::string("SQL Error: ") + mysql_error(h);
    mysql_close(h);
    throw EZSQLException(message);
  }
  FHandle = h;
  // The reports group by columns they do not aggregate; a server configured with
  // ONLY_FULL_GROUP_BY would refuse them.
  ExecuteDirect("SET SESSION sql_mode=(SELECT REPLACE(@@sql_mode,'ONLY_FULL_GROUP_BY',''))");
}

void TZConnection::SetConnected(bool value) {
  if (IsLoading()) {
    FStreamedConnected = value;
    return;
  }
  value ? Connect() : Disconnect();
}

void TZConnection::Loaded() {
  TComponent::Loaded();
  if (FStreamedConnected) Connect();
}

void TZConnection::Disconnect() {
  if (!FHandle) return;
  mysql_close(FHandle);
  FHandle = nullptr;
  if (AfterDisconnect) AfterDisconnect(this);
}

unsigned long long TZConnection::ExecuteDirect(std::string_view sql) {
  if (!FHandle) throw EZSQLException("SQL Error: not connected");
  if (mysql_real_query(FHandle, sql.data(), sql.size()) != 0) RaiseLastError();
  // A statement that returns rows anyway: read them off so the connection stays usable.
  if (MYSQL_RES* res = mysql_store_result(FHandle)) mysql_free_result(res);
  return mysql_affected_rows(FHandle);
}

std::string TZConnection::Escape(std::string_view value) {
  std::string out;
  AppendEscaped(out, value);
  return out;
}

void TZConnection::AppendEscaped(std::string& out, std::string_view value) {
  if (!FHandle) throw EZSQLException("SQL Error: not connected");
  const std::size_t at = out.size();
  out.resize(at + value.size() * 2 + 1);
  const unsigned long n = mysql_real_escape_string(FHandle, out.data() + at, value.data(), value.size());
  out.resize(at + n);
}

void TZConnection::RaiseLastError() {
  const unsigned code = mysql_errno(FHandle);
  const std::string message = std::string("SQL Error: ") + mysql_error(FHandle);
  if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONNECTION_ERROR) {
    mysql_close(FHandle);
    FHandle = nullptr;
  }
  throw EZSQLException(message);
}

}  // namespace orv
