// The game's one URL and form escaping rule, used by the HTTP layer for form bodies and
// by callers that build query strings. Callers build whole URLs themselves; nothing else
// in a URL is escaped for them.
#pragma once

#include <string>
#include <string_view>

// Works on the UTF-8 bytes of value: a space becomes "+"; bytes below 32 or above 126
// and the 25 characters @ & ; : < > = ? " ' / \ ! # % + $ , { } | ^ [ ] ` become "%xx"
// with lower-case hex digits; every other byte is copied.
std::string UrlEscape(std::string_view value);
// The same, appended to out: no allocation once out has the room.
void AppendUrlEscaped(std::string& out, std::string_view value);
