#include "WrapperFixture.h"

#include "extbridge/wrappers/WrapperRegistry.h"

namespace orv::test {

void WrapperFixture::SetUp() {
  singletons.Start(ExtWrapperSingletonUnits());
  BridgeFixture::SetUp();
}

void WrapperFixture::TearDown() {
  BridgeFixture::TearDown();
  singletons.Stop();
}

}  // namespace orv::test
