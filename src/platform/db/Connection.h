// TZConnection: one MariaDB connection over the MySQL C API. Not thread-safe, like the
// client library under it: whoever shares a connection serialises its use.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/components/Component.h"

struct st_mysql;

namespace orv {

ORV_DECLARE_EXCEPTION(EZSQLException, Exception);

class TZConnection : public TComponent {
 public:
  explicit TZConnection(TComponent* owner) : TComponent(owner) {}
  ~TZConnection() override;

  std::string Protocol;
  std::string HostName;  // may carry a port as "host:port" (or "[v6]:port")
  int Port = 0;          // 0: the port in HostName, else the client library's default
  std::string Database;
  std::string User;
  std::string Password;
  std::string ControlsCodePage;  // kept for form resources; the connection always speaks utf8mb4

  // Runs after every disconnect of an open connection; not when the object is destroyed.
  std::function<void(TObject* sender)> AfterDisconnect;

  bool Connected() const { return FHandle != nullptr; }
  void SetConnected(bool value) { value ? Connect() : Disconnect(); }
  void Connect();
  void Disconnect();

  // Runs a statement that returns no rows; returns the affected row count.
  unsigned long long ExecuteDirect(std::string_view sql);

  // The value escaped for a single-quoted SQL literal on this connection.
  std::string Escape(std::string_view value);

  st_mysql* Handle() const { return FHandle; }

  // Raises EZSQLException with the client library's error; a lost server closes the handle
  // first, so that Connected() tells the truth afterwards.
  [[noreturn]] void RaiseLastError();

 private:
  st_mysql* FHandle = nullptr;  // owned; closed by Disconnect
};

// "host:port" split as SQLHostName allows it; port 0 when none is named.
void SplitHostPort(const std::string& text, std::string& host, int& port);

}  // namespace orv
