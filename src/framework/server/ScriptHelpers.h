// Free helpers that the framework's components, controls and runtime share: JavaScript run on
// a browser-side object, event URLs, script texts made one line, decoding of posted values,
// key and mouse bits, and date patterns turned into Ext JS date formats. They hold no state.
// The request helpers (session id, cookies, object markers, 14-digit stamps) are in
// RequestUtils.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtti/Value.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"

namespace orv {

class TExtObject;

// ---- JavaScript on objects ----------------------------------------------------------------

// In snippets run on an object, U+0001 stands for the object's browser name.
inline constexpr char kTargetName = '\x01';

// Replaces every U+0001 by the object's browser name, drops the U+0004 name brackets and
// appends the text to the reply through the object.
void RunObjectJs(std::string_view text, TExtObject& object);

// A name starting with "#" calls that global function, any other name the object's method:
// "fn(args);" or "<object>.name(args);". An empty name does nothing.
void CallObjectJsMethod(std::string_view name, std::string_view arguments, TExtObject& object);
// The same call inside "try{...}catch(e){};".
void TryCallObjectJsMethod(std::string_view name, std::string_view arguments, TExtObject& object);

// ---- Event addresses ----------------------------------------------------------------------

// A JavaScript string expression: the quoted HandleEvent URL for the object's event, with the
// browser's session id appended ("...&Evt=<event>&"+_S_ID). Stores fetch their data there.
std::string AjaxEventUrl(const TExtObject& object, std::string_view event);

// The URL and params of an Ext JS request for the object's event: with a form object its
// posted values follow ("+_gv_(<form>)"), without one only the session id.
std::string AjaxEventRequest(const TExtObject& object, const TExtObject* formObject,
                             std::string_view event);

// ---- Script texts -------------------------------------------------------------------------

// Turns "//" comments into "/* ... */" so the script survives being joined into one line. A
// "//" inside quotes or right after ":" (a web address) stays.
std::string ConvertLineComments(std::string_view text);

// The function text on one line. With removeHeader only the body is kept (everything from
// "function" through the first ")" goes); otherwise the function is made anonymous.
std::string FlattenJsFunction(std::string_view text, bool removeHeader);

// A form's client script: one line, ";"-terminated, without its <script> tags. Line breaks are
// removed, not replaced, so every statement must end with ";".
std::string PrepareClientScript(const TStrings& lines);

// ---- Posted values ------------------------------------------------------------------------

// A posted value or request parameter: percent-decoded (the shared UrlCoding rule), then read
// in the character set. The value comes from the client, so the bridge's marker characters
// are removed; with keepFraming U+0002 and U+0003 stay, for the reader of posted field values
// that takes its sequence prefix and typed forms apart and strips the value itself.
std::string UrlDecodeCharset(std::string_view text, std::string_view charset, bool keepFraming = false);

// Bytes in the named character set as UTF-8 text. An empty name means the current session's
// character set, and "utf-8" when there is none. Undecodable bytes become U+FFFD; an unknown
// character set raises EConvertError.
std::string CharsetBytesToString(std::string_view bytes, std::string_view charset);

// UTF-8 text as bytes in the named character set ("utf-8" when none is named). Characters the
// set lacks become "?"; an unknown character set raises EConvertError.
std::string StringToCharsetBytes(std::string_view text, std::string_view charset);

// A value the browser posts in a typed form, U+0003 <letter> U+0003 <value>: "b" gives a
// Boolean ("true" in any case), "d" a date-time from a 14-digit stamp. Other letters and
// untyped texts give the text, without marker characters.
Value DecodeTypedValue(std::string_view text);

// ---- Keys and mouse buttons ---------------------------------------------------------------

enum TShiftStateFlag : std::uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = std::uint8_t;  // TShiftStateFlag bits

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The "ss" parameter of key events: bit 0 Shift, bit 1 Alt, bit 2 Ctrl; higher bits ignored.
TShiftState ShiftStateFromBits(int bits);
// The browser's button number: 1 middle, 2 right, anything else left.
TMouseButton ExtButtonToMouseButton(int button);

// ---- Dates --------------------------------------------------------------------------------

// The date in `text` read at the places of the mask's "d", "m" and "y" letters ("yyyymmdd").
// An empty text gives 0; a text of another length than the mask gives 1 January 2000; a day
// or month of 0 counts as 1; a two-digit year below 91 is 20xx, else 19xx. Anything that is
// not a date raises EConvertError.
TDateTime MaskedStrToDate(std::string_view mask, std::string_view text);

// "/" and ":" in a format replaced by the regional date and time separators.
std::string ResolveDateSeparators(std::string_view format);

// A case-sensitive date-time pattern ("dd/MM/yyyy", "HH:mm:ss") in Ext JS format letters.
std::string CaseSensitiveDateFormatToExt(std::string_view pattern);

// A field display format ("dd.mm.yyyy hh:nn", any case) in Ext JS format letters.
std::string DisplayFormatToExtDate(std::string_view displayFormat);

// ---- Themes -------------------------------------------------------------------------------

// The theme to load: empty for "default" (any case), for an empty name and for a theme whose
// style sheet "resources/css/ext-all-<theme>.css" is missing below the Ext root folder;
// otherwise the name. The first form asks the current server module for that folder.
std::string ResolveThemeName(std::string_view theme);
std::string ResolveThemeName(std::string_view theme, std::string_view extRootFolder);

}  // namespace orv
