#include "framework/model/Form.h"

#include "framework/server/Session.h"
#include "platform/rtti/Published.h"

namespace orv {

ORV_PUBLISHED(TOrvForm, TComponent) {}

TOrvForm::TOrvForm(TComponent* owner) : TComponent(owner), FSession(CurrentSession()) {
  if (FSession) FSession->AddSessionForm(this);
}

TOrvForm::~TOrvForm() {
  if (FSession) FSession->RemoveSessionForm(this);
}

}  // namespace orv
