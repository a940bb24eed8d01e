// The main thread's message loop and its timers: the stand-in for window messages and
// window timers. Every call may come from any thread; timer callbacks and posted work
// run on the thread inside Run().
#pragma once

#include <functional>
#include <memory>

namespace orv {

class MainLoop {
 public:
  using TimerId = unsigned;

  static MainLoop& Instance();

  MainLoop();
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Runs posted work and timers until Quit(); may be run again afterwards.
  void Run();
  void Quit();
  void Post(std::function<void()> work);

  // A repeating timer: `tick` runs every `intervalMs` from now until KillTimer.
  // An exception from `tick` goes to the application's exception handling (event log)
  // and the timer stays armed.
  TimerId SetTimer(unsigned intervalMs, std::function<void()> tick);
  void KillTimer(TimerId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

// The application's handling of a failure that reaches the message loop: the installed
// exception handler, or an event-log error while none is installed.
void HandleLoopException(const std::exception& e);

// The process-wide application exception handler, installed by whoever keeps a log of its
// own. Installations count: the first replaces the handler in force (the event log when
// none), later ones only count; the removal that brings the count to zero restores it.
using ApplicationExceptionHandler = std::function<void(const std::exception&)>;
void InstallApplicationExceptionHook(ApplicationExceptionHandler handler);
void RemoveApplicationExceptionHook();

}  // namespace orv
