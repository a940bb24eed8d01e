// The text form of a form resource, parsed into a tree:
//
//   object Name: TClass            (or "inherited" / "inline"; "object TClass" unnamed)
//     Prop = value                 integers, floats, 'strings' with #nn codes joined by +,
//     Font.Height = -11            identifiers, [set, elements], ( list items ),
//     Data = { 0A1B... }           { binary in hex }, < item ... end > collections
//     object Child: TClass ... end
//   end
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct FormProperty;

struct FormCollectionItem {
  std::vector<FormProperty> Props;
  int Line = 0;
};

struct FormValue {
  enum class Kind { Integer, Float, String, Ident, Set, List, Binary, Collection };
  Kind Type = Kind::Integer;
  int Line = 0;
  std::int64_t Int = 0;
  double Float = 0;
  std::string Text;                    // String (UTF-8), Ident, Binary (the bytes)
  std::vector<std::string> Elements;   // Set
  std::vector<FormValue> Items;        // List
  std::vector<FormCollectionItem> CollectionItems;

  // The value as the resource wrote it, for messages.
  std::string Describe() const;
};

struct FormProperty {
  std::string Name;  // may be dotted: Font.Height
  FormValue Value;
  int Line = 0;
};

struct FormObject {
  enum class Kind { Object, Inherited, Inline };
  Kind Type = Kind::Object;
  std::string Name;
  std::string ClassName;
  int Index = -1;  // the "[n]" after the class, when given
  int Line = 0;
  std::vector<FormProperty> Props;
  std::vector<FormObject> Children;
};

// Raises EParserError "Line <n>: <what>" for malformed text.
FormObject ParseFormText(std::string_view text);

}  // namespace orv
