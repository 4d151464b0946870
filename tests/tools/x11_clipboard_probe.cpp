// The X11 clipboard against another program on the display (xclip): a text larger than one request
// of the server comes in parts (INCR) and pastes whole; a read limited to a paste target's length
// takes the start of it and says the text was cut, and the other program still finishes its
// transfer, so that the next paste reads the whole text again.
// Prints one line per check; exits 0 when all pass, 1 otherwise, 2 without a usable display.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PlatClipboard.h"
#include "platform/Window.h"
#include "tests/support/ProbeStart.h"

namespace {

plat::WindowSystem& System() { return plat::WindowSystem::Current(); }

std::string Utf16ToBytes(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

}  // namespace

int main() {
  if (!testsupport::OpenX(System())) return 2;
  testsupport::ProbeChecks check;

  // Three megabytes of numbered lines, an accented letter in each: larger than a request of the
  // server, so that xclip sends it in parts.
  std::string text;
  for (int line = 0; text.size() < (3u << 20); ++line) text += "line " + std::to_string(line) + " caf\xC3\xA9\n";
  const char* folder = std::getenv("TMPDIR");
  const std::string file =
      std::string(folder && *folder ? folder : "/tmp") + "/velquin_clipboard_" + std::to_string(getpid());
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  check(plat::PutClipboardText("before"), "own text put on the clipboard");
  std::system(("xclip -i -selection clipboard '" + file + "' > /dev/null 2>&1").c_str());
  // xclip takes the selection from its background process, a moment after the command returns.
  std::string back;
  bool taken = false;
  for (int i = 0; i < 200 && !(taken && back != "before"); ++i) {
    if (i > 0) usleep(30000);
    taken = plat::TakeClipboardText(back);
  }
  std::remove(file.c_str());
  check(taken && back == text, "a text sent in parts pastes whole (" + std::to_string(back.size()) + " of " +
                                   std::to_string(text.size()) + " bytes)");

  plat::OpenClipboard(nullptr);
  check(plat::IsClipboardFormatAvailable(plat::kClipboardUnicodeText), "the other program's text is available");
  std::vector<uint8_t> limited;
  bool cut = false;
  const bool read = plat::GetClipboardText(plat::kClipboardUnicodeText, 1000, limited, cut);
  plat::CloseClipboard();
  // The accented letter is one unit: rebuild the first 1000 units from the UTF-8 text.
  std::u16string expected;
  for (size_t i = 0; expected.size() < 1000; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xC3) {
      expected += static_cast<char16_t>(0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      expected += static_cast<char16_t>(c);
    }
  }
  check(read && cut && std::string(limited.begin(), limited.end()) == Utf16ToBytes(expected) + std::string(2, '\0'),
        "a read limited to 1000 units takes the start and says it was cut (" + std::to_string(limited.size()) +
            " bytes)");

  back.clear();
  check(plat::TakeClipboardText(back) && back == text,
        "after a limited read the whole text pastes again (" + std::to_string(back.size()) + " bytes)");

  // A text larger than a reader that names no limit takes (16 Mi units, at most 48 MiB of UTF-8)
  // is refused whole rather than cut; a limited read still takes its start.
  std::string big;
  big.reserve(52u << 20);
  for (int line = 0; big.size() < (52u << 20); ++line) big += "big " + std::to_string(line) + "\n";
  if (FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fwrite(big.data(), 1, big.size(), out);
    std::fclose(out);
  }
  std::system(("xclip -i -selection clipboard '" + file + "' > /dev/null 2>&1").c_str());
  std::vector<uint8_t> head;
  bool headCut = false;
  for (int i = 0; i < 200; ++i) {
    if (i > 0) usleep(30000);
    plat::OpenClipboard(nullptr);
    const bool got = plat::GetClipboardText(plat::kClipboardText, 4, head, headCut);
    plat::CloseClipboard();
    if (got && std::string(head.begin(), head.end()) == std::string("big ") + '\0') break;
  }
  std::remove(file.c_str());
  back = "x";
  check(!plat::TakeClipboardText(back) && back.empty(), "a text over the bound is refused whole, never cut");
  plat::OpenClipboard(nullptr);
  const bool readBig = plat::GetClipboardText(plat::kClipboardText, 12, limited, cut);
  plat::CloseClipboard();
  check(readBig && cut && std::string(limited.begin(), limited.end()) == big.substr(0, 12) + std::string(1, '\0'),
        "a limited read of it takes its start (" + std::string(limited.begin(), limited.end()) + ")");
  plat::PutClipboardText("done");
  System().SetBackend(nullptr);
  return check.Failed() ? 1 : 0;
}
