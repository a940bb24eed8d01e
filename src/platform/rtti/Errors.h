// The errors of type information and form reading. Each message names what failed: the
// class, the property, the value.
#pragma once

#include "platform/runtime/Exception.h"

namespace orv {

ORV_DECLARE_EXCEPTION(EPropertyError, Exception);         // unknown property, wrong kind, read-only
ORV_DECLARE_EXCEPTION(EPropertyConvertError, Exception);  // a value the property cannot take
ORV_DECLARE_EXCEPTION(EClassNotFound, Exception);         // no class of that name is registered
ORV_DECLARE_EXCEPTION(EVariantError, Exception);          // a value that does not convert
ORV_DECLARE_EXCEPTION(EParserError, Exception);           // malformed form-resource text
ORV_DECLARE_EXCEPTION(EReadError, Exception);             // a form resource that does not apply
ORV_DECLARE_EXCEPTION(EResNotFound, Exception);           // no resource of that name

}  // namespace orv
