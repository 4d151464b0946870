#pragma once
// Formatting of message texts that hold printf conversions ("%s must be between %g and %g.").
// A message text may come from the message file, which is outside input: it is never handed to
// printf as it stands. Each conversion of the text is parsed, checked against the kind of the
// argument it would consume, and formatted on its own from a conversion rebuilt here. A text
// whose conversions do not fit the arguments (a translator's "%d" where a label is passed, a "%n",
// a "*" width, more conversions than arguments) is not used: the built-in English text of the
// message id takes its place.
#include <initializer_list>
#include <span>

#include "core/CtbString.h"

// One argument of a message text: a text (for %s), an integer (%d %i %u %x %X %o %c) or a real
// (%e %E %f %F %g %G %a %A).
class CtbMessageArgument {
 public:
  enum class Kind { kText, kInteger, kReal };

  CtbMessageArgument(const CtbString& text) : kind_(Kind::kText), text_(text) {}
  CtbMessageArgument(const char* text) : kind_(Kind::kText), text_(text) {}
  CtbMessageArgument(int value) : kind_(Kind::kInteger), integer_(value) {}
  CtbMessageArgument(double value) : kind_(Kind::kReal), real_(value) {}

  Kind GetKind() const { return kind_; }
  const CtbString& GetText() const { return text_; }
  int GetInteger() const { return integer_; }
  double GetReal() const { return real_; }

 private:
  Kind kind_;
  CtbString text_;
  int integer_ = 0;
  double real_ = 0.0;
};

// Formats `format` with `arguments` into `out` when every conversion fits its argument (arguments
// left over are ignored, as printf does). False, with `out` emptied, otherwise.
bool FormatMessageArguments(const CtbString& format, std::span<const CtbMessageArgument> arguments,
                            CtbString& out);

// The text of message `id` from the message server, formatted with `arguments`; the built-in text
// of the id when the server has no text for it or its text does not fit them; empty when neither
// fits (or exists).
CtbString FormatMessageText(int id, std::initializer_list<CtbMessageArgument> arguments);

// The text of message `id` as the process's message server holds it.
CtbString Message(int32_t id);
