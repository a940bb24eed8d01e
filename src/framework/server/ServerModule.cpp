#include "framework/server/ServerModule.h"

namespace orv {

TOrvWebServerModule::~TOrvWebServerModule() = default;

}  // namespace orv
