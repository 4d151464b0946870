#pragma once
// The built-in English message texts. They are what the system falls back on when the message file
// is missing or incomplete, and at the same time the list of ids that a message file must hold to
// be accepted.
#include <cstdint>
#include <span>

struct CtbBuiltInMessage {
  int32_t id;
  const char* text;  // UTF-8; "\n" separates the parts of a command text
};

// Every built-in text, in ascending id order.
std::span<const CtbBuiltInMessage> BuiltInMessages();

// Sets every built-in text in the message server, in ascending id order. Clears nothing.
void RegisterDefaultMessages();
// True when every built-in id has a text in the message server (presence, not content). Tests the
// ids in ascending order and stops at the first missing one.
bool HasAllDefaultMessages();
