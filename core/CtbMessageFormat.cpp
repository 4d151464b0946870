/*
 * Expands message templates in one left-to-right pass, pairing each conversion with the next
 * argument. FormatMessageText runs the server's text, then if need be the built-in one, through
 * FormatMessageArguments, which copies literal characters and passes each rebuilt conversion to
 * FormatOne. One misfit rejects the whole text, so no partly formatted message gets out.
 */
#include "core/CtbMessageFormat.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/CtbBuiltInMessages.h"
#include "core/CtbMessageServer.h"
#include "platform/PlatText.h"

namespace {

// Widths and precisions beyond this are refused, so one conversion never asks for a huge buffer.
constexpr int kMaxFieldSize = 999;

bool FormatOne(std::string& out, const char* conversion, ...)
    __attribute__((format(printf, 2, 3)));

bool FormatOne(std::string& out, const char* conversion, ...) {
  va_list arguments;
  va_start(arguments, conversion);
  const bool ok = plat::FormatInCLocale(out, conversion, arguments);
  va_end(arguments);
  return ok;
}

// Reads a decimal field of at most kMaxFieldSize at `text[i]`, appending its digits to `conversion`.
bool CopyField(const std::string& text, size_t& i, std::string& conversion) {
  int value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    // Checking after every digit keeps `value` far from overflow: "999" passes, "1000" stops at
    // its last digit. With no digits nothing is appended and the field counts as absent.
    if (value > kMaxFieldSize) return false;
    conversion += text[i++];
  }
  return true;
}

// The argument kind a conversion character consumes; false for any conversion we do not format.
bool KindOfConversion(char conversion, CtbMessageArgument::Kind& kind) {
  // strchr also matches the terminator of its set, so a zero character would otherwise pass as an
  // integer conversion.
  if (conversion == '\0') return false;
  if (conversion == 's') {
    kind = CtbMessageArgument::Kind::kText;
  } else if (std::strchr("diuxXoc", conversion)) {
    kind = CtbMessageArgument::Kind::kInteger;
  } else if (std::strchr("eEfFgGaA", conversion)) {
    kind = CtbMessageArgument::Kind::kReal;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool FormatMessageArguments(const CtbString& format, std::span<const CtbMessageArgument> arguments,
                            CtbString& out) {
  // `format` must not be the same object as `out`, which is emptied before `format` is read.
  out.Empty();
  const std::string text = format.ToStdString();
  std::string result;
  size_t next = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      result += text[i++];
      continue;
    }
    ++i;
    if (i < text.size() && text[i] == '%') {
      result += '%';
      ++i;
      continue;
    }
    // The conversion is rebuilt from the parts we accept: flags, width, precision and the
    // conversion character; no '*', no length modifier, no %n.
    std::string rebuilt = "%";
    while (i < text.size() && text[i] != '\0' && std::strchr("-+ #0", text[i])) rebuilt += text[i++];
    if (!CopyField(text, i, rebuilt)) return false;
    if (i < text.size() && text[i] == '.') {
      rebuilt += text[i++];
      if (!CopyField(text, i, rebuilt)) return false;
    }
    CtbMessageArgument::Kind kind;
    if (i >= text.size() || !KindOfConversion(text[i], kind)) return false;
    rebuilt += text[i++];
    // Variadic calls convert nothing between int and double, so the kinds must match exactly: the
    // integer 5 for "%g" is refused, while 3.14159 for "%5.2f" gives " 3.14".
    if (next >= arguments.size() || arguments[next].GetKind() != kind) return false;
    const CtbMessageArgument& argument = arguments[next++];
    std::string piece;
    bool ok = false;
    switch (kind) {
      case CtbMessageArgument::Kind::kText:
        // The temporary string lives until the full expression ends, so its pointer stays valid
        // throughout the call.
        ok = FormatOne(piece, rebuilt.c_str(), argument.GetText().ToStdString().c_str());
        break;
      case CtbMessageArgument::Kind::kInteger:
        ok = FormatOne(piece, rebuilt.c_str(), argument.GetInteger());
        break;
      case CtbMessageArgument::Kind::kReal:
        ok = FormatOne(piece, rebuilt.c_str(), argument.GetReal());
        break;
    }
    if (!ok) return false;
    result += piece;
  }
  out = result;
  return true;
}

CtbString FormatMessageText(int id, std::initializer_list<CtbMessageArgument> arguments) {
  const std::span<const CtbMessageArgument> list(arguments.begin(), arguments.size());
  CtbString text, formatted;
  // An empty stored text still counts as found and gives an empty result, not the built-in text.
  if (CtbMessageServer::GetInstance().FindMessage(id, text) &&
      FormatMessageArguments(text, list, formatted)) {
    return formatted;
  }
  for (const CtbBuiltInMessage& message : BuiltInMessages()) {
    if (message.id != id) continue;
    if (FormatMessageArguments(CtbString(message.text), list, formatted)) return formatted;
    break;
  }
  return CtbString();
}

// Returns the text unformatted, with any "%%" still doubled, and empty for an unknown id, without
// trying the built-in texts.
CtbString Message(int32_t id) { return CtbMessageServer::GetInstance().GetMessage(id); }
