// TOrvForm: the base of every web form. A form made during a session's request belongs to
// that session (its application object owns it, the session lists it for name lookup);
// at the end of every request the application object asks each of its forms to write
// what changed into the reply.
#pragma once

#include "platform/components/Component.h"

namespace orv {

class TOrvWebSession;

class TOrvForm : public TComponent {
  ORV_CLASS(TOrvForm)
  explicit TOrvForm(TComponent* owner);
  ~TOrvForm() override;

  // The per-response hooks: the form renders or updates itself in the reply, then, also
  // when rendering failed, hears that rendering is over.
  virtual void RenderPending() {}
  virtual void AfterRenderPending() {}

  // The session the form was made in; null outside a request.
  TOrvWebSession* Session() const { return FSession; }

 private:
  TOrvWebSession* FSession;  // not owned: the session outlives its forms
};

}  // namespace orv
