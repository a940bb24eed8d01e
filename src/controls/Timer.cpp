#include "controls/Timer.h"

#include "platform/rtti/Published.h"

namespace orv {

ORV_PUBLISHED(TOrvTimer, TComponent) {
  c.Prop<&TOrvTimer::Enabled, &TOrvTimer::SetEnabled>("Enabled").Default = Value(true);
  c.Prop<&TOrvTimer::Interval, &TOrvTimer::SetInterval>("Interval").Default = Value(1000);
  c.Prop<&TOrvTimer::RunOnce, &TOrvTimer::SetRunOnce>("RunOnce").Default = Value(false);
  c.Prop<&TOrvTimer::ClientEvent>("ClientEvent");
  c.Prop<&TOrvTimer::OnTimer, &TOrvTimer::SetOnTimer>("OnTimer");
}

TOrvTimer::TOrvTimer(TComponent* owner)
    : TComponent(owner), ClientEvent{"function(sender)", "{", "   ", "}"} {}

TOrvTimer::~TOrvTimer() {
  std::lock_guard lock(FLock);
  if (FTimer) MainLoop::Instance().KillTimer(FTimer);
  FTimer = 0;
}

bool TOrvTimer::Enabled() const {
  std::lock_guard lock(FLock);
  return FEnabled;
}

unsigned TOrvTimer::Interval() const {
  std::lock_guard lock(FLock);
  return FInterval;
}

bool TOrvTimer::RunOnce() const {
  std::lock_guard lock(FLock);
  return FRunOnce;
}

void TOrvTimer::SetEnabled(bool value) {
  std::lock_guard lock(FLock);
  if (value == FEnabled) return;
  FEnabled = value;
  UpdateTimer();
}

void TOrvTimer::SetInterval(unsigned value) {
  std::lock_guard lock(FLock);
  if (value == FInterval) return;
  FInterval = value;
  UpdateTimer();
}

void TOrvTimer::SetRunOnce(bool value) {
  std::lock_guard lock(FLock);
  FRunOnce = value;
}

TNotifyEvent TOrvTimer::OnTimer() const {
  std::lock_guard lock(FLock);
  return FOnTimer;
}

void TOrvTimer::SetOnTimer(TNotifyEvent handler) {
  std::lock_guard lock(FLock);
  FOnTimer = std::move(handler);
  UpdateTimer();
}

void TOrvTimer::UpdateTimer() {
  MainLoop& loop = MainLoop::Instance();
  if (FTimer) loop.KillTimer(FTimer);
  FTimer = 0;
  if (FEnabled && FInterval != 0 && FOnTimer) FTimer = loop.SetTimer(FInterval, [this, life = std::weak_ptr<int>(FLife)] {
      if (life.lock()) Tick();  // a tick already queued when the timer was freed does nothing
    });
}

void TOrvTimer::Tick() {
  TNotifyEvent handler;
  {
    std::lock_guard lock(FLock);
    if (!FEnabled) return;
    if (FRunOnce) {
      FEnabled = false;
      UpdateTimer();
    }
    handler = FOnTimer;
  }
  // Outside the lock: the handler may switch this timer itself. A failure propagates to
  // the main loop, which reports it; the timer stays armed.
  if (handler) handler(this);
}

}  // namespace orv
