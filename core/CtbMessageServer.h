#pragma once
// The process-wide table of user-visible texts (labels, menu entries, tooltips, prompts, errors,
// undo names, progress phases), fetched by numeric message id. Start-up fills it from a plain-text
// message file beside the program so that the texts can be translated without rebuilding; when that
// file is missing or lacks any built-in id, the built-in English texts take its place as a whole.
//
// Message file grammar, one message per line in the locale's narrow encoding:
//   <decimal id><blank><text>      (a tab separates when the line holds no blank at all)
// Lines beginning with "//" are comments; a backslash followed by 'n' stands for a line feed.
// Windows line ends ("\r\n") read the same as "\n".
#include <cstdint>
#include <map>

#include "core/CtbString.h"

class CtbMessageServer {
 public:
  // The one instance, built empty on first use and destroyed at exit. Not thread-safe beyond the
  // construction itself; the system reads and writes the table from one thread.
  static CtbMessageServer& GetInstance();

  virtual ~CtbMessageServer();
  CtbMessageServer(const CtbMessageServer&) = delete;
  CtbMessageServer& operator=(const CtbMessageServer&) = delete;

  // A copy of the id's text, or the empty text when the id has none.
  CtbString GetMessage(int id) const;
  // Copies the id's text into `text` and returns true; false, with `text` untouched, when the id
  // has none.
  bool FindMessage(int id, CtbString& text) const;
  // Inserts or replaces the id's text, stored without its leading blanks, tabs and line feeds.
  void SetMessage(int id, const CtbString& text);
  void Clear();

  // Clear, then ReadFile(path, true).
  bool LoadFile(const CtbString& path);
  // Reads a message file into the table without clearing it. With `overwrite` a line replaces the
  // id's text; without, a line whose id already has a text is ignored. False when the file cannot
  // be opened (the table is then unchanged). Malformed lines are skipped silently.
  bool ReadFile(const CtbString& path, bool overwrite);

 private:
  CtbMessageServer() = default;

  std::map<int32_t, CtbString> messages_;
};

// When some built-in id has no text, replaces the whole table by the built-in English texts, tells
// the user through the current message prompter and returns false; otherwise true and nothing else.
bool ValidateMessageTable();
