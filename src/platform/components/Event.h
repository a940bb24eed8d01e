// TEventProperty<Sig>: an event property. It holds either a bound method (a receiver plus a thunk,
// which is what form resources bind by the handler's name and what the framework reads
// and writes as a TMethod) or, for code that sets handlers itself, any callable.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/rtti/Errors.h"
#include "platform/rtti/Value.h"

namespace orv {

template <class Sig>
class TEventProperty;

template <class R, class... A>
class TEventProperty<R(A...)> {
 public:
  using Thunk = R (*)(TObject*, A...);
  static constexpr int ParamCount = sizeof...(A);
  static const void* Signature() { return &kSignatureTag; }

  TEventProperty() = default;
  TEventProperty(std::nullptr_t) {}
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TEventProperty> && std::is_invocable_r_v<R, F&, A...>)
  TEventProperty(F&& f) : FFunction(std::forward<F>(f)) {}

  explicit operator bool() const { return FMethod || FFunction; }

  R operator()(A... args) const {
    if (FMethod) return reinterpret_cast<Thunk>(FMethod.Code_)(FMethod.Data, std::forward<A>(args)...);
    return FFunction(std::forward<A>(args)...);
  }

  // The bound method; empty when the handler is a callable set in code.
  const TMethod& Method() const { return FMethod; }
  // Binds a method made for this parameter list; an empty method unbinds.
  void SetMethod(const TMethod& method) {
    if (method && method.Signature != Signature())
      throw EPropertyConvertError("Incompatible types: the method does not match the event's parameters");
    FFunction = nullptr;
    FMethod = method;
  }

 private:
  static constexpr char kSignatureTag = 0;  // its address names the parameter list
  TMethod FMethod;
  std::function<R(A...)> FFunction;
};

// The thunk of a published method: calls the member on the receiver.
template <auto M>
struct MethodThunk;
template <class C, class R, class... A, R (C::*M)(A...)>
struct MethodThunk<M> {
  using Class = C;
  static constexpr int ParamCount = sizeof...(A);
  static const void* Signature() { return TEventProperty<R(A...)>::Signature(); }
  static R Call(TObject* self, A... args) { return (static_cast<C*>(self)->*M)(std::forward<A>(args)...); }
  static TMethod Bind(C* receiver) {
    return {reinterpret_cast<TMethod::Code>(&Call), receiver, Signature()};
  }
};

}  // namespace orv
