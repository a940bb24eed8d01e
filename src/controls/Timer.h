// TOrvTimer: the non-visual timer component. Created before any web server module exists
// (as the service module's export timer is) it runs in desktop mode: a main-loop timer
// that calls OnTimer every Interval milliseconds while Enabled.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/components/Component.h"
#include "platform/runtime/MainLoop.h"
#include "platform/text/Strings.h"

namespace orv {

class TOrvTimer : public TComponent {
  ORV_CLASS(TOrvTimer)
  explicit TOrvTimer(TComponent* owner);
  ~TOrvTimer() override;

  // Each setter may be called from any thread; setting the value a property already has
  // does nothing, any change re-arms the timer so its count begins anew.
  bool Enabled() const;
  void SetEnabled(bool value);
  unsigned Interval() const;
  void SetInterval(unsigned value);
  bool RunOnce() const;
  void SetRunOnce(bool value);
  TNotifyEvent OnTimer() const;
  void SetOnTimer(TNotifyEvent handler);

  TStrings ClientEvent;  // client script of the web mode; kept for form resources

 private:
  void UpdateTimer();  // caller holds FLock
  void Tick();

  // Guards the properties and the armed timer's id: the service thread switches the
  // timer while the main loop ticks it.
  mutable std::mutex FLock;
  bool FEnabled = true;
  unsigned FInterval = 1000;
  bool FRunOnce = false;
  TNotifyEvent FOnTimer;
  MainLoop::TimerId FTimer = 0;
  // Expires with the timer. Free the timer on the loop's thread, or while the loop is not
  // running: a tick then never reaches a freed timer.
  std::shared_ptr<int> FLife = std::make_shared<int>(0);
};

}  // namespace orv
