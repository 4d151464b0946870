// The preferences file: what a record writes, that reading it back restores the record, how the
// reader treats repeated, missing, misplaced and damaged values, and that a failed save leaves the
// previous file as it was.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/CtbPreferenceKeys.h"
#include "kernel/CtbPreferences.h"
#include "tests/support/TempFolder.h"

namespace {

// Ends with the line feed, so it serves both as the expected start of a written file and as the
// head put before each test body.
const std::string kDeclaration =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";

// Splits at line feeds without returning them. A final line feed adds no empty line, so "a\nb\n"
// gives two lines; a last line without one still counts, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Leaves out the entries for the folder itself and its parent. A folder that can't be opened gives
// the same empty list as an empty one, and the order is whatever the system returns, so callers
// compare a single name or the count.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

TEST(CtbPreferencesFile, DefaultsWriteOneValueElementPerKeyWithoutTheEmptyBuffers) {
  testsupport::TempFolder folder;
  const std::string path = folder.File("prefs.ini");
  CtbPreferences record;
  ASSERT_TRUE(record.WritePreferencesFile(CtbString(path)));

  const std::vector<std::string> lines = Lines(testsupport::ReadFileBytes(path));
  // One declaration, two opening tags, 116 values and two closing tags make 121 lines, with the
  // values at indexes 3 to 118. This has to be an ASSERT, since the fixed indexes up to 120 below
  // would otherwise run past a shorter list. Adding a key changes the 116 and the indexes after
  // it.
  ASSERT_EQ(lines.size(), 1u + 2u + 116u + 2u);
  // Lines removed the line feed that the constant includes, so it is added back for the
  // comparison.
  EXPECT_EQ(lines[0] + "\n", kDeclaration);
  EXPECT_EQ(lines[1], "<TBML v=\"1.2.1\" app=\"TAMBLOR\" path=\"" + path + "\">");
  EXPECT_EQ(lines[2], "<PREFS>");
  EXPECT_EQ(lines[3], "<VCLR n=\"TB-2DBkColor\" r=\"128\" g=\"128\" b=\"128\"/>");
  EXPECT_EQ(lines[118], "<VBOOL n=\"PX-PrimitivesPopup\" v=\"0\"/>");
  EXPECT_EQ(lines[119], "</PREFS>");
  EXPECT_EQ(lines[120], "</TBML>");
  int thumbnails = 0;
  for (const std::string& line : lines) {
    // The two names are both expected with 128, and exactly two lines may match, so a missing or
    // doubled one is noticed.
    if (line == "<VINT n=\"TB-ThumbnailSize\" v=\"128\"/>" ||
        line == "<VINT n=\"QL-2DTextureSize\" v=\"128\"/>")
      ++thumbnails;
    // The buffers of a new record are empty, and an empty buffer gets no element at all.
    EXPECT_EQ(line.find("CodecSettings"), std::string::npos) << line;
  }
  EXPECT_EQ(thumbnails, 2);
}

TEST(CtbPreferencesFile, ReadingBackGivesARecordThatWritesTheSameFile) {
  testsupport::TempFolder folder;
  CtbPreferences written;
  // The changes cover every kind of element: colour, integer, switch, real number, text and binary
  // buffer.
  written.Set2DBkColor(CtbColor(1, 2, 3));
  written.SetJPEGQuality(42);
  written.SetDisplayGrid(true);
  written.SetPanMinimum(-12.5);
  // The ampersand, angle brackets and quotes would break the attribute they are stored in unless
  // the writer escapes them.
  written.SetTmpDir(CtbString("/tmp/a & <b> \"c\""));
  written.SetImageEditor(CtbString(u"/opt/\u00e9diteur"));
  // Starts with a zero byte and ends with bytes above 127, so handling the buffer as a terminated
  // or 7-bit text would show as a wrong size or wrong contents.
  const unsigned char codec[] = {0, 1, 2, 250, 255};
  written.SetCodecSettings(codec, 5);
  const unsigned char preview[] = {9, 8, 7, 6};
  written.SetPreviewCodecSettings(preview, 4);
  written.SetPreviewCodecType(1234);
  ASSERT_TRUE(written.WritePreferencesFile(CtbString(folder.File("a.ini"))));

  CtbPreferences read;
  ASSERT_TRUE(read.ReadPreferencesFile(CtbString(folder.File("a.ini"))));
  EXPECT_EQ(read.GetJPEGQuality(), 42);
  EXPECT_TRUE(read.GetDisplayGrid());
  EXPECT_EQ(read.GetPanMinimum(), -12.5);
  EXPECT_EQ(std::string(read.GetTmpDir().ToMultiByte()), "/tmp/a & <b> \"c\"");
  EXPECT_EQ(read.GetImageEditor(), CtbString(u"/opt/\u00e9diteur"));
  CtbColor colour;
  read.Get2DBkColor(colour);
  EXPECT_EQ(colour, CtbColor(1, 2, 3));
  EXPECT_EQ(read.GetPreviewCodecType(), 1234);
  const unsigned char* data = nullptr;
  int32_t size = 0;
  read.GetCodecSettings(data, size);
  ASSERT_EQ(size, 5);
  EXPECT_EQ(std::vector<unsigned char>(data, data + size),
            std::vector<unsigned char>(codec, codec + 5));
  read.GetPreviewCodecSettings(data, size);
  ASSERT_EQ(size, 4);
  EXPECT_EQ(std::vector<unsigned char>(data, data + size),
            std::vector<unsigned char>(preview, preview + 4));

  // Comparing the second file with the first covers the values that were not checked one by one
  // above.
  ASSERT_TRUE(read.WritePreferencesFile(CtbString(folder.File("b.ini"))));
  const std::string first = testsupport::ReadFileBytes(folder.File("a.ini"));
  std::string second = testsupport::ReadFileBytes(folder.File("b.ini"));
  // Only the recorded path differs.
  const std::string from = folder.File("b.ini");
  // The opening tag carries the path the file was saved under, so the second path is swapped for
  // the first before the bytes are compared.
  second.replace(second.find(from), from.size(), folder.File("a.ini"));
  EXPECT_EQ(second, first);
}

// Every character 1-255 and a few outside ISO-8859-1 in every text preference: the file is read by
// an independent reader (Python's xml.etree) and by ours. The file holds each ISO-8859-1 character
// as itself, each other one as a reference to its code point, and '?' for the control characters
// XML 1.0 forbids.
TEST(CtbPreferencesFile, EveryTextPreferenceKeepsEveryCharacterTheFileCanHold) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  std::u16string all;
  std::u16string expected;
  for (char16_t c = 1; c < 256; ++c) {
    all += c;
    // Of the 31 characters below 0x20, tab, line feed and carriage return are kept and the other
    // 28 become question marks. An XML reader turns a raw tab or line break in an attribute into a
    // space, so these three reach Python's list intact only if the file holds them as character
    // references.
    const bool forbidden = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
    expected += forbidden ? u'?' : c;
  }
  all += u"\u0100\u20AC\U0001F600";  // the last is one character in two units
  expected += u"\u0100\u20AC\U0001F600";

  CtbPreferences written;
  std::vector<const CtbPreferenceKey*> texts;
  int index = 0;
  for (const CtbPreferenceKey& key : PreferenceKeys()) {
    if (key.element != CtbPreferenceElement::Text) continue;
    // Keeps the keys in table order; the check further down depends on it to work out which first
    // letter each key was given.
    texts.push_back(&key);
    // Each key its own value, so that a mix-up between keys shows.
    CtbPreferenceFieldAccess::Of(written, std::get<CtbString CtbPreferences::*>(key.field)) =
        CtbString(std::u16string(1, static_cast<char16_t>(u'A' + index++)) + all);
  }
  ASSERT_FALSE(texts.empty());
  testsupport::TempFolder folder;
  const std::string path = folder.File("p.ini");
  ASSERT_TRUE(written.WritePreferencesFile(CtbString(path)));
  // The tail of a value shows both forms side by side: the last ISO-8859-1 character as one raw
  // byte, then the three others as references. The character made of two units has to give one
  // reference, not one for each half.
  EXPECT_NE(testsupport::ReadFileBytes(path).find("\xFF&#x100;&#x20AC;&#x1F600;\"/>"), std::string::npos);

  // Python prints each text value as the code points of its characters.
  const std::string script = folder.Write(
      "list.py",
      "import sys, xml.etree.ElementTree as T\n"
      "for e in T.parse(sys.argv[1]).getroot().iter('VSTR'):\n"
      "    print(e.get('n'), ','.join(str(ord(c)) for c in e.get('v')))\n");
  int status = -1;
  // Error output is joined to the listing, so that a failing script explains itself in the
  // assertion message.
  const std::string listed =
      testsupport::RunCommand("python3 '" + script + "' '" + path + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << listed;
  CtbPreferences read;
  ASSERT_TRUE(read.ReadPreferencesFile(CtbString(path)));
  // Counting starts again from 0, so each key gets the same leading letter as when the record was
  // filled.
  index = 0;
  for (const CtbPreferenceKey* key : texts) {
    const std::u16string want = std::u16string(1, static_cast<char16_t>(u'A' + index++)) + expected;
    std::string codes;
    // Python counts code points: a pair of surrogates is one.
    for (size_t i = 0; i < want.size(); ++i) {
      uint32_t c = want[i];
      // Joins a high and a low surrogate and steps over the second unit. For 0xD83D and 0xDE00
      // this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, the number Python prints for that
      // character.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < want.size()) c = 0x10000 + ((c - 0xD800) << 10) + (want[++i] - 0xDC00u);
      if (!codes.empty()) codes += ',';
      codes += std::to_string(c);
    }
    EXPECT_TRUE(testsupport::HasLine(listed, std::string(key->key) + " " + codes)) << key->key << "\n" << listed;
    // Our own reader is compared unit by unit, so here the pair stays two units.
    EXPECT_EQ(
        CtbPreferenceFieldAccess::Of(read, std::get<CtbString CtbPreferences::*>(key->field)).Units(),
        want)
        << key->key;
  }
}

// The file is ISO-8859-1 whatever the process locale: a text written by another program in that
// encoding reads as its characters, and the next save writes them again.
TEST(CtbPreferencesFile, Iso88591TextWrittenByAnotherProgramReadsBack) {
  if (!testsupport::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  testsupport::TempFolder folder;
  const std::string path = folder.File("p.ini");
  // The doubled backslashes leave the escapes for Python to resolve, so the script itself is plain
  // ASCII and only its encode call decides the bytes in the file.
  const std::string script = folder.Write(
      "write.py",
      "import sys\n"
      "text = '<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>' \\\n"
      "       '<TBML><PREFS><VSTR n=\"TB-TmpDir\" v=\"/tmp/caf\\u00e9 \\u00a9\"/></PREFS></TBML>'\n"
      "open(sys.argv[1], 'wb').write(text.encode('iso-8859-1'))\n");
  int status = -1;
  const std::string output =
      testsupport::RunCommand("python3 '" + script + "' '" + path + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << output;
  // Makes sure the input is what the test is about, one byte per accented character, before our
  // reader sees it. In UTF-8 the same letter would take two bytes.
  ASSERT_NE(testsupport::ReadFileBytes(path).find("caf\xE9 \xA9"), std::string::npos);

  CtbPreferences record;
  ASSERT_TRUE(record.ReadPreferencesFile(CtbString(path)));
  EXPECT_EQ(record.GetTmpDir().Units(), u"/tmp/caf\u00e9 \u00a9");
  ASSERT_TRUE(record.WritePreferencesFile(CtbString(folder.File("again.ini"))));
  EXPECT_NE(testsupport::ReadFileBytes(folder.File("again.ini"))
                .find("<VSTR n=\"TB-TmpDir\" v=\"/tmp/caf\xE9 \xA9\"/>"),
            std::string::npos);
}

// Files read into a record that starts at its defaults, with both buffers filled beforehand.
struct ReadCase {
  std::string name;
  std::string body;  // after the declaration
  // What the read has to return; a file can be accepted and still change nothing.
  bool result;
  // Looks at the record after the read, for refused files too, where it confirms that nothing was
  // changed.
  std::function<void(const CtbPreferences&)> check;
};

class CtbPreferencesFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(CtbPreferencesFileRead, Reads) {
  testsupport::TempFolder folder;
  // An empty body stands for a file of no bytes at all, so the declaration is left out as well.
  const std::string path =
      folder.Write("p.ini", GetParam().body.empty() ? "" : kDeclaration + GetParam().body);
  CtbPreferences record;
  // Both buffers start with three bytes so that a check can tell a buffer the reader emptied, size
  // 0, from one it left alone, size 3.
  const unsigned char bytes[] = {7, 7, 7};
  record.SetCodecSettings(bytes, 3);
  record.SetPreviewCodecSettings(bytes, 3);
  EXPECT_EQ(record.ReadPreferencesFile(CtbString(path)), GetParam().result);
  GetParam().check(record);
}

int32_t CodecSize(const CtbPreferences& record) {
  const unsigned char* data = nullptr;
  int32_t size = 0;
  record.GetCodecSettings(data, size);
  return size;
}

// Reading succeeds for any complete file with TBML at the top, even without a PREFS element, and
// then the record stays as it was. Once PREFS is there, a buffer it doesn't mention is emptied. A
// repeated name takes its last value, but between two different names file order does not decide:
// QL-2DTextureSize keeps its 512 though TB-ThumbnailSize follows with 64. A border size in the
// file is passed over, leaving 0.
const ReadCase kReadCases[] = {
    {"BorderSizeIsNotKept", "<TBML><PREFS><VINT n=\"QL-BorderSize\" v=\"12\"/></PREFS></TBML>\n",
     true, [](const CtbPreferences& r) { EXPECT_EQ(r.GetBorderSize(), 0); }},
    {"LastOfTwoWins",
     "<TBML><PREFS><VINT n=\"JPEG-Quality\" v=\"50\"/><VINT n=\"JPEG-Quality\" "
     "v=\"60\"/></PREFS></TBML>\n",
     true, [](const CtbPreferences& r) { EXPECT_EQ(r.GetJPEGQuality(), 60); }},
    {"MissingBufferIsEmptied", "<TBML><PREFS><VINT n=\"JPEG-Quality\" v=\"50\"/></PREFS></TBML>\n",
     true,
     [](const CtbPreferences& r) {
       EXPECT_EQ(CodecSize(r), 0);
       const unsigned char* data = nullptr;
       // Starts at -1, so the expected 0 has to come from the call.
       int32_t size = -1;
       r.GetPreviewCodecSettings(data, size);
       EXPECT_EQ(size, 0);
     }},
    {"ShortBlobGivesOnlyItsBytes",
     "<TBML><PREFS><VBLOB n=\"QT-CodecSettings\" s=\"1000\">AQID</VBLOB></PREFS></TBML>\n", true,
     [](const CtbPreferences& r) { EXPECT_EQ(CodecSize(r), 3); }},
    {"LaterSharedKeyWins",
     "<TBML><PREFS><VINT n=\"QL-2DTextureSize\" v=\"512\"/><VINT n=\"TB-ThumbnailSize\" v=\"64\"/>"
     "</PREFS></TBML>\n",
     true, [](const CtbPreferences& r) { EXPECT_EQ(r.Get2DTextureSize(), 512); }},
    {"SecondPreferencesElementIsIgnored",
     "<TBML><PREFS/><PREFS><VBOOL n=\"QL-DisplayGrid\" v=\"1\"/></PREFS></TBML>\n", true,
     [](const CtbPreferences& r) { EXPECT_FALSE(r.GetDisplayGrid()); }},
    {"WrongKindAndUnknownNamesAreIgnored",
     "<TBML><PREFS><VINT n=\"TB-2DBkColor\" v=\"5\"/><VINT n=\"jpeg-quality\" v=\"5\"/>"
     "<VINT n=\"JPEG-Quality \" v=\"5\"/><X/></PREFS></TBML>\n",
     true,
     [](const CtbPreferences& r) {
       // The colour was offered as an integer element and keeps its default. Names have to match
       // exactly: neither the lower-case spelling nor the one with a trailing space reaches the
       // quality.
       CtbColor colour;
       r.Get2DBkColor(colour);
       EXPECT_EQ(colour, CtbColor(128, 128, 128));
       EXPECT_EQ(r.GetJPEGQuality(), CtbPreferences::DefaultJPEGQuality());
     }},
    {"ProjectWithoutPreferencesReadsNothing", "<TBML><SHOT/></TBML>\n", true,
     [](const CtbPreferences& r) { EXPECT_EQ(CodecSize(r), 3); }},
    {"PreferencesAtTheTopAreRefused", "<PREFS><VINT n=\"JPEG-Quality\" v=\"50\"/></PREFS>\n", false,
     [](const CtbPreferences& r) {
       // The same quality element is accepted inside TBML, so it is the wrong top element that
       // causes the refusal. Neither the value nor the filled buffer is touched.
       EXPECT_EQ(r.GetJPEGQuality(), CtbPreferences::DefaultJPEGQuality());
       EXPECT_EQ(CodecSize(r), 3);
     }},
    {"DamagedFileLeavesTheRecord", "<TBML><PREFS><VINT n=\"JPEG-Quality\" v=\"50\"/></PREFS>\n",
     false,
     [](const CtbPreferences& r) {
       // The quality element is complete and stands before the damage, the missing closing tag,
       // yet its 50 is not taken. The reader must therefore not change the record until the whole
       // file has proved well formed.
       EXPECT_EQ(r.GetJPEGQuality(), CtbPreferences::DefaultJPEGQuality());
       EXPECT_EQ(CodecSize(r), 3);
     }},
    {"EmptyFileLeavesTheRecord", "", false,
     [](const CtbPreferences& r) { EXPECT_EQ(CodecSize(r), 3); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, CtbPreferencesFileRead, testing::ValuesIn(kReadCases),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                           return info.param.name;
                         });

// A path with no file behind it is reported through the return value.
TEST(CtbPreferencesFile, MissingFileIsRefused) {
  testsupport::TempFolder folder;
  CtbPreferences record;
  EXPECT_FALSE(record.ReadPreferencesFile(CtbString(folder.File("none.ini"))));
}

TEST(CtbPreferencesFile, FailedSaveKeepsThePreviousFileAndLeavesNothingBeside) {
  testsupport::TempFolder folder;
  CtbPreferences record;
  // Saving does not create missing folders on the way to the file.
  EXPECT_FALSE(record.WritePreferencesFile(CtbString(folder.File("no/such/folder/p.ini"))));
  EXPECT_FALSE(record.WritePreferencesFile(CtbString()));

  // A folder where the file should be: the rename fails, the folder stays, no new file remains.
  ASSERT_EQ(mkdir(folder.File("taken.ini").c_str(), 0755), 0);
  EXPECT_FALSE(record.WritePreferencesFile(CtbString(folder.File("taken.ini"))));
  // The single entry covers the earlier failed saves too: none of them left a file in this folder.
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"taken.ini"});

  // A save over an existing file replaces it whole.
  const std::string path = folder.Write("p.ini", "old contents");
  ASSERT_TRUE(record.WritePreferencesFile(CtbString(path)));
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // new file begins with the declaration and the old text is gone from there.
  EXPECT_EQ(testsupport::ReadFileBytes(path).rfind(kDeclaration, 0), 0u);
  // The two entries are the folder from the failed save and the new file, so a successful save
  // leaves no extra file either.
  EXPECT_EQ(FolderEntries(folder.Path()).size(), 2u);
}

}  // namespace
