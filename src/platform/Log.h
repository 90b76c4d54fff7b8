// The developer log: free-form lines, on standard error by default. The game may switch
// it off (a scene setting); errors about bad outside data are always written. Tests can
// capture lines through a sink. Never pass secrets to it. Every line is made printable in
// one place here: control bytes and bytes that are not UTF-8 are written as escapes
// ("\x1B", "\n", "\u009B"), so outside text cannot break lines or drive the terminal.
#pragma once

#include <functional>
#include <string>

namespace Log {

void Info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void SetEnabled(bool enabled);
bool IsEnabled();
// Receives every written line (without the newline); null restores standard error.
void SetSink(std::function<void(const std::string&)> sink);

}  // namespace Log
