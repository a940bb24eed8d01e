// Exceptions of the system. Every failure is an exception; each class knows its own
// name, because messages such as the intake's debug line quote the class name.
#pragma once

#include <stdexcept>
#include <string>

namespace orv {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  virtual const char* ClassName() const noexcept { return "Exception"; }
};

// Declares an exception class `Name` deriving from `Base` whose ClassName() is "Name".
#define ORV_DECLARE_EXCEPTION(Name, Base)                                  \
  class Name : public Base {                                               \
   public:                                                                 \
    using Base::Base;                                                      \
    const char* ClassName() const noexcept override { return #Name; }     \
  }

ORV_DECLARE_EXCEPTION(EConvertError, Exception);
ORV_DECLARE_EXCEPTION(EInOutError, Exception);
ORV_DECLARE_EXCEPTION(EOutOfResources, Exception);
ORV_DECLARE_EXCEPTION(ESocketError, Exception);
// A silent exception: it ends what runs without any message.
ORV_DECLARE_EXCEPTION(EAbort, Exception);

// The class name of any exception: ours know it, others are reported by their kind.
inline const char* ExceptionClassName(const std::exception& e) {
  if (const auto* ours = dynamic_cast<const Exception*>(&e)) return ours->ClassName();
  return "Exception";
}

}  // namespace orv
