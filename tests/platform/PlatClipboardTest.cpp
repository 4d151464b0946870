// Reading the clipboard's text up to a paste target's limit: the start of a longer text, never a
// character split. (A text over the bound of a reader that names no limit is refused whole: see
// the X11 clipboard's test, where another program sends one.)
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PlatClipboard.h"
#include "platform/Window.h"
#include "platform/WindowHeadless.h"

namespace {

class HeadlessClipboard : public testing::Test {
 protected:
  HeadlessClipboard() { plat::WindowSystem::Current().SetBackend(std::make_unique<plat::HeadlessBackend>()); }
  ~HeadlessClipboard() override { plat::WindowSystem::Current().SetBackend(nullptr); }
};

struct LimitedRead {
  const char* name;
  std::u16string text;
  size_t maxUnits;
  std::u16string read;
  bool cut;
};

class ClipboardLimitedReads : public HeadlessClipboard, public testing::WithParamInterface<LimitedRead> {};

std::vector<uint8_t> UnicodeData(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t u : text) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

TEST_P(ClipboardLimitedReads, TakeTheStartOfALongerTextAndSaySo) {
  const LimitedRead& c = GetParam();
  ASSERT_TRUE(plat::OpenClipboard(nullptr));
  plat::EmptyClipboard();
  const std::vector<uint8_t> put = UnicodeData(c.text);
  ASSERT_TRUE(plat::SetClipboardData(plat::kClipboardUnicodeText, put.data(), put.size()));
  std::vector<uint8_t> out;
  bool cut = !c.cut;
  EXPECT_TRUE(plat::GetClipboardText(plat::kClipboardUnicodeText, c.maxUnits, out, cut));
  plat::CloseClipboard();
  EXPECT_EQ(out, UnicodeData(c.read));
  EXPECT_EQ(cut, c.cut);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardLimitedReads,
    testing::Values(LimitedRead{"ShorterThanTheLimit", u"abc", 10, u"abc", false},
                    LimitedRead{"AsLongAsTheLimit", u"abcd", 4, u"abcd", false},
                    LimitedRead{"LongerThanTheLimit", u"abcdef", 4, u"abcd", true},
                    LimitedRead{"AccentedLettersAreOneUnitEach", u"caf\u00e9s\u20ac", 5, u"caf\u00e9s", true},
                    LimitedRead{"ATwoUnitCharacterIsNotSplit", u"a\U0001F600b", 2, u"a", true},
                    LimitedRead{"ATwoUnitCharacterWithinTheLimit", u"a\U0001F600b", 3, u"a\U0001F600", true},
                    LimitedRead{"NoRoom", u"abc", 0, u"", true}),
    [](const testing::TestParamInfo<LimitedRead>& info) { return std::string(info.param.name); });

// Whatever its reader's own limit, a read asks the window system's back end for no more than the
// clipboard's limit (in bytes of UTF-8: three a unit, and a character of four at the end).
class AskedBackend : public plat::HeadlessBackend {
 public:
  bool GetClipboardText(std::string& utf8, size_t maxBytes, bool& cut) override {
    asked.push_back(maxBytes);
    return HeadlessBackend::GetClipboardText(utf8, maxBytes, cut);
  }
  std::vector<size_t> asked;
};

TEST(ClipboardReads, NoReadAsksForMoreThanTheClipboardsLimit) {
  auto owned = std::make_unique<AskedBackend>();
  AskedBackend* backend = owned.get();
  plat::WindowSystem::Current().SetBackend(std::move(owned));
  ASSERT_TRUE(plat::PutClipboardText("abc"));
  ASSERT_TRUE(plat::OpenClipboard(nullptr));
  std::vector<uint8_t> out;
  bool cut = true;
  for (size_t maxUnits : {plat::kClipboardTextLimit, plat::kClipboardTextLimit + 1, size_t{0x7FFFFFFF}, SIZE_MAX})
    EXPECT_TRUE(plat::GetClipboardText(plat::kClipboardUnicodeText, maxUnits, out, cut));
  plat::CloseClipboard();
  EXPECT_EQ(out, UnicodeData(u"abc"));
  EXPECT_FALSE(cut);
  EXPECT_EQ(backend->asked, std::vector<size_t>(4, 3 * plat::kClipboardTextLimit + 4));
  plat::WindowSystem::Current().SetBackend(nullptr);
}

}  // namespace
