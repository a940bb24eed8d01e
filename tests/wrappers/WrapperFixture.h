// A bridge session with the wrapper singletons started, for tests that emit through the
// generated classes and read the response buffer.
#pragma once

#include "extbridge/BridgeFixture.h"
#include "extbridge/core/ExtSingletons.h"

namespace orv::test {

class WrapperFixture : public BridgeFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The text emitted since `mark`, markers shown as visible symbols.
  std::string Since(std::size_t mark) { return Visible(Buffer().substr(mark)); }

  TExtSingletons singletons;
};

}  // namespace orv::test
