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

// The application's handling of a failure that reaches the message loop: an event-log error.
void HandleLoopException(const std::exception& e);

}  // namespace orv
