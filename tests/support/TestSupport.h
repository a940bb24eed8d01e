// Helpers of the black-box tests: scratch folders, free ports, UDP senders, and the
// service run as a real process from a folder of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orv::test {

// A scratch folder, removed with everything in it by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return FPath; }  // ends without "/"
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

std::string ReadFile(const std::string& path);  // empty when missing
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// A UDP port free on both IPv4 and IPv6 at the moment of asking.
int FreeUdpPort();
// Whether something has the UDP port bound (on IPv4).
bool UdpPortInUse(int port);
// A TCP port free on 127.0.0.1 at the moment of asking, and whether something listens there.
int FreeTcpPort();
bool TcpPortListening(int port);

void SendUdp(const std::string& host, int port, const std::string& payload);

// Polls `done` every 20 ms until it holds or `timeout` passes; returns its last value.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The service binary copied into a scratch folder (it keeps its files beside itself),
// with "config.ini" written from `config` when it is not empty.
class ServiceProcess {
 public:
  explicit ServiceProcess(const std::string& configIni);
  // The same with another build of the program (a test variant of the service).
  ServiceProcess(const std::string& configIni, const std::string& binary);
  ~ServiceProcess();  // kills it when still running

  const TempDir& Folder() const { return FDir; }
  std::string DebugLog() const { return ReadFile(FDir.File("debuglog.txt")); }
  std::string Output() const { return ReadFile(FDir.File("output.txt")); }

  void Start(const std::vector<std::string>& args = {});
  // Sends `signal` and waits for the exit; returns the exit code (128 + signal when killed).
  int Stop(int signal = 15);
  // Waits for the process to end by itself; -1 when it does not within the timeout.
  int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  bool Running();

 private:
  TempDir FDir;
  pid_t FPid = -1;
  int FStatus = -1;
};

}  // namespace orv::test
