#include "platform/runtime/MainLoop.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "platform/service/EventLog.h"

namespace orv {

namespace asio = boost::asio;

struct MainLoop::Impl {
  struct Timer {
    asio::steady_timer Clock;
    std::chrono::milliseconds Interval;
    std::function<void()> Tick;
  };

  asio::io_context Io;
  std::atomic<TimerId> NextId{1};
  // Touched only on the loop thread (every change is posted there), so it needs no lock.
  std::map<TimerId, std::shared_ptr<Timer>> Timers;

  void Arm(TimerId id, const std::shared_ptr<Timer>& timer) {
    timer->Clock.expires_after(timer->Interval);
    timer->Clock.async_wait([this, id, weak = std::weak_ptr<Timer>(timer)](const boost::system::error_code& ec) {
      auto t = weak.lock();
      if (ec || !t || !Timers.count(id)) return;
      Arm(id, t);  // re-arm first, so the interval does not drift by the tick's duration
      try {
        t->Tick();
      } catch (const std::exception& e) {
        HandleLoopException(e);
      }
    });
  }
};

MainLoop& MainLoop::Instance() {
  static MainLoop loop;
  return loop;
}

MainLoop::MainLoop() : FImpl(std::make_unique<Impl>()) {}
MainLoop::~MainLoop() = default;

void MainLoop::Run() {
  auto guard = asio::make_work_guard(FImpl->Io);
  FImpl->Io.restart();
  FImpl->Io.run();
}

// Posted rather than immediate: a Quit() that comes before Run() still ends that Run().
void MainLoop::Quit() {
  asio::post(FImpl->Io, [impl = FImpl.get()] { impl->Io.stop(); });
}

void MainLoop::Post(std::function<void()> work) {
  asio::post(FImpl->Io, [work = std::move(work)] {
    try {
      work();
    } catch (const std::exception& e) {
      HandleLoopException(e);
    }
  });
}

MainLoop::TimerId MainLoop::SetTimer(unsigned intervalMs, std::function<void()> tick) {
  const TimerId id = FImpl->NextId++;
  auto timer = std::make_shared<Impl::Timer>(
      Impl::Timer{asio::steady_timer(FImpl->Io), std::chrono::milliseconds(intervalMs), std::move(tick)});
  asio::post(FImpl->Io, [impl = FImpl.get(), id, timer] {
    impl->Timers[id] = timer;
    impl->Arm(id, timer);
  });
  return id;
}

void MainLoop::KillTimer(TimerId id) {
  asio::post(FImpl->Io, [impl = FImpl.get(), id] {
    const auto it = impl->Timers.find(id);
    if (it == impl->Timers.end()) return;
    it->second->Clock.cancel();
    impl->Timers.erase(it);
  });
}

namespace {
// Guards the handler, the one it replaced and the count of installations. Handlers are
// called outside it, so a handler may log or install without deadlock.
std::mutex g_handlerLock;
ApplicationExceptionHandler g_handler;
ApplicationExceptionHandler g_savedHandler;
int g_hookCount = 0;
}  // namespace

void InstallApplicationExceptionHook(ApplicationExceptionHandler handler) {
  std::lock_guard<std::mutex> guard(g_handlerLock);
  if (g_hookCount++ > 0) return;
  g_savedHandler = std::exchange(g_handler, std::move(handler));
}

void RemoveApplicationExceptionHook() {
  std::lock_guard<std::mutex> guard(g_handlerLock);
  if (g_hookCount == 0 || --g_hookCount > 0) return;
  g_handler = std::exchange(g_savedHandler, nullptr);
}

void HandleLoopException(const std::exception& e) {
  ApplicationExceptionHandler handler;
  {
    std::lock_guard<std::mutex> guard(g_handlerLock);
    handler = g_handler;
  }
  if (!handler) return EventLogError(e.what());
  try {
    handler(e);
  } catch (const std::exception& failed) {
    EventLogError(failed.what());  // the handler's own failure, and the one it was given
    EventLogError(e.what());
  }
}

}  // namespace orv
