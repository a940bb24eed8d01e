// Property access by name over the published-property tables: get and set any published
// property as a Value, enumerations and sets by name, the inherited declaration of a
// redeclared property, and the guarded helpers the dual-mode framework classes use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtti/ClassInfo.h"
#include "platform/rtti/Value.h"

namespace orv {

class TObject;

// The nearest published declaration of `name` for the object's class; none when unknown.
const PropInfo* GetPropInfo(const TObject& instance, std::string_view name);
const PropInfo* GetPropInfo(const ClassInfo& cls, std::string_view name);
bool IsPublishedProp(const TObject& instance, std::string_view name);

// Raise EPropertyError "Property <name> does not exist" for a name the class does not
// publish, and "Property <name> is read-only" / "... is write-only" for a missing accessor.
// Sets and enumerations travel as their ordinal.
Value GetPropValue(TObject& instance, std::string_view name);
void SetPropValue(TObject& instance, std::string_view name, const Value& value);
Value GetPropValue(TObject& instance, const PropInfo& prop);
void SetPropValue(TObject& instance, const PropInfo& prop, const Value& value);
std::int64_t GetOrdProp(TObject& instance, std::string_view name);
void SetOrdProp(TObject& instance, std::string_view name, std::int64_t value);
TMethod GetMethodProp(TObject& instance, std::string_view name);
void SetMethodProp(TObject& instance, std::string_view name, const TMethod& method);
TObject* GetObjectProp(TObject& instance, std::string_view name);

// Enumerations and sets as text: "alTop"; "[fsBold,fsItalic]".
std::string GetEnumName(const EnumInfo& info, int ordinal);
int GetEnumValue(const EnumInfo& info, std::string_view name);  // -1 when unknown
std::string SetToString(const EnumInfo& info, std::uint32_t bits);
std::uint32_t StringToSet(const EnumInfo& info, std::string_view text);  // raises for an unknown element

// The published method of the object's class (or an ancestor) bound to the object;
// empty when there is none.
TMethod MethodAddress(TObject& instance, std::string_view name);

// Copies every published property that can be read and written from one object to
// another of the same class; sub-objects copy their own properties, string lists their lines.
void CopyProperties(const TPersistent& source, TPersistent& target);

// --- helpers of the dual-mode classes ---

// The declaration of `name` that a redeclared property hides: the nearest ancestor
// declaration whose reader (writer) differs from the instance's own; the own declaration
// when no ancestor has a different one; none when the class does not publish the name.
const PropInfo* FindInheritedReadProp(const TObject& instance, std::string_view name);
const PropInfo* FindInheritedWriteProp(const TObject& instance, std::string_view name);
// Raise Exception "GetInheritedPropValue: Property [<name>] not found." (Set... likewise).
Value GetInheritedPropValue(TObject& instance, std::string_view name);
void SetInheritedPropValue(TObject& instance, std::string_view name, const Value& value);

// Clears `value`, then reads the property unless `onlyIfPublished` is set and the class
// does not publish the name.
void GetPublishedPropValue(TObject& instance, std::string_view name, bool onlyIfPublished, Value& value);
// Does nothing for no instance, or when `onlyIfPublished` is set and the class does not
// publish the name.
void SetPublishedPropValue(TObject* instance, std::string_view name, const Value& value, bool onlyIfPublished);
// The same guards; sets the named event to `method` (an empty method unhooks).
void HookTwinEvent(TObject* instance, std::string_view name, bool onlyIfPublished, const TMethod& method);

// A set-typed property through a buffer of `size` bytes (at most 4): the low bytes of the
// set's 32 bits. Larger sizes raise "GetSetProperty: Unexpected buffer size!" /
// "SetSetProperty: Unexpected buffer size!"; the set case before anything is written.
void GetSetProperty(TObject& instance, std::string_view name, std::size_t size, void* buffer);
void SetSetProperty(TObject& instance, std::string_view name, std::size_t size, const void* buffer);

// The parameter count of the named event property; 0 when the class publishes no such
// property (or it is no event).
int EventParamCount(const ClassInfo& cls, std::string_view name);

}  // namespace orv

namespace orv {

// Colour names of form resources ("clRed", "clBtnFace") and their 32-bit values.
bool IdentToColor(std::string_view ident, std::int32_t& color);
std::string ColorToString(std::int32_t color);  // the name when there is one, else the number

}  // namespace orv
