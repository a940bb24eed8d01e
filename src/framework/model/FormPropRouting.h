// Form property routing: a form property that exists on both sides is read and written on
// the form's web twin when it has one, else on the form itself. A framework object takes the
// property directly; a desktop form, whose class redeclares the property over the platform
// form's, is reached through the inherited declaration so the redeclared accessor does not
// end up calling itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rtti/Value.h"

namespace orv {

class TObject;

// Whether `target` is a framework component or control (its class chain holds
// "TOrvComponent" or "TOrvControl").
bool IsFrameworkObject(const TObject& target);

void SetFormPropValue(TObject& form, std::string_view name, const Value& value, TObject* twin);
Value GetFormPropValue(TObject& form, std::string_view name, TObject* twin);

void SetFormMethodProp(TObject& form, std::string_view name, TObject* twin, const TMethod& method);
TMethod GetFormMethodProp(TObject& form, std::string_view name, TObject* twin);

// Ordinal properties; an object property travels as its object reference.
void SetFormOrdProp(TObject& form, std::string_view name, std::int64_t value, TObject* twin);
std::int64_t GetFormOrdProp(TObject& form, std::string_view name, TObject* twin);

}  // namespace orv
