// TZConnection: one MariaDB connection over the MySQL C API. Not thread-safe, like the
// client library under it: whoever shares a connection serialises its use.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/components/Component.h"
#include "platform/text/Strings.h"

struct st_mysql;

namespace orv {

ORV_DECLARE_EXCEPTION(EZSQLException, Exception);

class TZConnection : public TComponent {
  ORV_CLASS(TZConnection)
  explicit TZConnection(TComponent* owner) : TComponent(owner) {}
  ~TZConnection() override;

  std::string Protocol;
  std::string HostName;  // may carry a port as "host:port" (or "[v6]:port")
  int Port = 0;          // 0: the port in HostName, else the client library's default
  std::string Database;
  std::string User;
  std::string Password;
  // Kept for form resources; the connection always speaks utf8mb4.
  std::string ControlsCodePage;
  bool UTF8StringsAsWideField = false;
  TStrings Properties;

  // Runs after every disconnect of an open connection; not when the object is destroyed.
  TNotifyEvent AfterDisconnect;

  bool Connected() const { return FHandle != nullptr; }
  // While a form resource is read the value waits for Loaded, when every other
  // property of the connection is set.
  void SetConnected(bool value);
  void Loaded() override;
  void Connect();
  void Disconnect();

  // Runs a statement that returns no rows; returns the affected row count.
  unsigned long long ExecuteDirect(std::string_view sql);

  // The value escaped for a single-quoted SQL literal on this connection.
  std::string Escape(std::string_view value);
  // The same, appended to `out` in place (statements of thousands of values).
  void AppendEscaped(std::string& out, std::string_view value);

  st_mysql* Handle() const { return FHandle; }

  // Raises EZSQLException with the client library's error; a lost server closes the handle
  // first, so that Connected() tells the truth afterwards.
  [[noreturn]] void RaiseLastError();

 private:
  st_mysql* FHandle = nullptr;  // owned; closed by Disconnect
  bool FStreamedConnected = false;
};

// "host:port" split as SQLHostName allows it; port 0 when none is named.
void SplitHostPort(const std::string& text, std::string& host, int& port);

}  // namespace orv
