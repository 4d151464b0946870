// The settings store: typed values under keys, kept in one file that is replaced whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/PlatRegistry.h"
#include "tests/support/TempFolder.h"

namespace {

// Lowest byte first, whatever the machine's own order: 250 becomes FA 00 00 00.
plat::RegistryValue Dword(uint32_t n) {
  return {plat::RegistryType::kDword,
          {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)}};
}

// The closing zero is part of the stored bytes, so "ab" makes three bytes, and a comparison of
// bytes covers the terminator too.
plat::RegistryValue Text(const std::string& s) {
  plat::RegistryValue v{plat::RegistryType::kString, {s.begin(), s.end()}};
  v.bytes.push_back(0);
  return v;
}

TEST(PlatRegistry, ValuesReadBackWithTypeAndBytesAcrossStores) {
  testsupport::TempFolder folder;
  const std::string path = folder.File("registry");
  {
    // This store ends with the block, so the values read further down can only come from the file.
    plat::RegistryStore store(path);
    EXPECT_FALSE(store.OpenKey("Software\\A\\", false));
    EXPECT_TRUE(store.OpenKey("Software\\A\\", true));
    EXPECT_TRUE(store.SetValue("Software\\A\\", "Render Height", Dword(250)));
    // The backslash, the percent sign and above all the newline would break a file made of lines
    // if they were written as they are.
    EXPECT_TRUE(store.SetValue("Software\\A\\", "Output Directory", Text("C:\\ with % and\nnewline")));
  }
  plat::RegistryStore again(path);
  // Key names are not case-sensitive and the closing separator does not matter.
  const auto height = again.QueryValue("software\\a", "Render Height");
  ASSERT_TRUE(height.has_value());
  EXPECT_EQ(height->type, plat::RegistryType::kDword);
  EXPECT_EQ(height->bytes, Dword(250).bytes);
  const auto folderValue = again.QueryValue("Software\\A\\", "Output Directory");
  ASSERT_TRUE(folderValue.has_value());
  EXPECT_EQ(folderValue->bytes, Text("C:\\ with % and\nnewline").bytes);
  // Value names, unlike key names, must match in case.
  EXPECT_FALSE(again.QueryValue("Software\\A\\", "render height").has_value());
}

TEST(PlatRegistry, DeleteRemovesOneValue) {
  testsupport::TempFolder folder;
  plat::RegistryStore store(folder.File("registry"));
  store.SetValue("K", "a", Dword(1));
  store.SetValue("K", "b", Dword(2));
  EXPECT_TRUE(store.DeleteValue("K", "a"));
  // The value is already gone, and deleting what is not there reports false.
  EXPECT_FALSE(store.DeleteValue("K", "a"));
  EXPECT_FALSE(store.QueryValue("K", "a").has_value());
  EXPECT_TRUE(store.QueryValue("K", "b").has_value());
}

TEST(PlatRegistry, DamagedLinesAreSkipped) {
  testsupport::TempFolder folder;
  // A K line opens a key, and the V lines after it hold a name, a number and the bytes in hex.
  // "0g" is not hex, "123" is not a whole number of bytes, and "garbage" is neither kind of line.
  const std::string path = folder.Write("registry", "K key\nV good 4 05000000\nV bad 4 0g\ngarbage\nV odd 1 123\n");
  plat::RegistryStore store(path);
  EXPECT_TRUE(store.QueryValue("key", "good").has_value());
  EXPECT_FALSE(store.QueryValue("key", "bad").has_value());
  EXPECT_FALSE(store.QueryValue("key", "odd").has_value());
}

TEST(PlatRegistry, StoreThatCannotBeWrittenRefusesChanges) {
  testsupport::TempFolder folder;
  // Unlike the recent documents list, the store does not create a missing folder.
  for (const std::string& path : {std::string(), folder.File("missing/registry")}) {
    plat::RegistryStore store(path);
    EXPECT_FALSE(store.SetValue("K", "a", Dword(1))) << path;
    EXPECT_FALSE(store.OpenKey("K", true)) << path;
    // A refused change must not linger in memory either, or the program would see a setting that
    // is lost at the next start.
    EXPECT_FALSE(store.QueryValue("K", "a").has_value()) << path;
  }
}

// A store file padded with damaged lines to a given size, holding one good value first.
std::string PaddedStore(size_t size) {
  // The two good lines take 24 bytes, so size must be at least that. Each padding line is at most
  // 999 characters and a newline, and the last is shortened to land exactly on size: for 1500, a
  // line of 1000 bytes is followed by one of 476.
  std::string text = "K key\nV good 4 05000000\n";
  while (text.size() < size) text += std::string(std::min<size_t>(999, size - text.size() - 1), 'x') + "\n";
  return text;
}

TEST(PlatRegistry, AStoreLargerThanTheLimitIsRefusedWholeAndLeftAsItIs) {
  struct Case {
    const char* name;
    size_t size;
    bool readable;
  } cases[] = {
      {"AtTheLimit", plat::RegistryStore::kMaxFileSize, true},
      {"OneByteOver", plat::RegistryStore::kMaxFileSize + 1, false},
  };
  for (const Case& c : cases) {
    testsupport::TempFolder folder;
    const std::string text = PaddedStore(c.size);
    // Guards the boundary itself, since a padding error of one byte would make both cases test the
    // wrong side of the limit.
    ASSERT_EQ(text.size(), c.size) << c.name;
    const std::string path = folder.Write("registry", text);
    plat::RegistryStore store(path);
    EXPECT_EQ(store.QueryValue("key", "good").has_value(), c.readable) << c.name;
    // A store that took the refused file for an empty one would replace it at the first change and
    // lose everything in it, so changes have to fail as well.
    if (!c.readable) {
      EXPECT_FALSE(store.SetValue("key", "other", Dword(1))) << c.name;
      EXPECT_FALSE(store.OpenKey("new", true)) << c.name;
      EXPECT_EQ(testsupport::ReadFileBytes(path), text) << c.name;
    }
  }
}

TEST(PlatRegistry, AChangeThatWouldOutgrowTheLimitIsRefused) {
  testsupport::TempFolder folder;
  plat::RegistryStore store(folder.File("registry"));
  ASSERT_TRUE(store.SetValue("K", "small", Dword(1)));
  // Read while the store is still alive, which works because SetValue writes the file at once and
  // does not wait for the destructor.
  const std::string before = testsupport::ReadFileBytes(folder.File("registry"));
  // Two hex digits a byte: this value alone would write more than the limit.
  const plat::RegistryValue huge{plat::RegistryType::kString,
                                 std::vector<unsigned char>(plat::RegistryStore::kMaxFileSize / 2, 'a')};
  EXPECT_FALSE(store.SetValue("K", "huge", huge));
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("registry")), before);
  // The refusal must also leave the values already in memory usable.
  EXPECT_TRUE(store.QueryValue("K", "small").has_value());
}

}  // namespace
