// The project parser: typed elements placed under the parents they belong to, misplaced tags kept
// as plain children, unknown tags and attributes kept, ids entered in the document's maps (the last
// one read wins), and values converted the way the markup reads them.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "markup/CtbmlBinaryObject.h"
#include "markup/CtbmlCameraInfo.h"
#include "markup/CtbmlColor.h"
#include "markup/CtbmlContourMask.h"
#include "markup/CtbmlDocument.h"
#include "markup/CtbmlEqualizationFunction.h"
#include "markup/CtbmlImagePlane.h"
#include "markup/CtbmlLocator.h"
#include "markup/CtbmlLookupTable.h"
#include "markup/CtbmlMarker.h"
#include "markup/CtbmlMaterial.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlPosition.h"
#include "markup/CtbmlPreferences.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlReferenceSystem.h"
#include "markup/CtbmlSceneObject.h"
#include "markup/CtbmlShot.h"
#include "markup/CtbmlTimeRange.h"
#include "markup/CxmlFormatter.h"
#include "project/CtbmlParser.h"
#include "tests/support/TempFolder.h"

namespace {

// Reads project markup with CtbmlParser into a CtbmlDocument and checks the tree, the id maps and
// the converted values. The fixture tests share one file on disk, parsed anew for each test, while
// the small cases write a few lines to a temporary folder and pass the parsed document to a check
// function. The last tests cover a document that already has a root, one parser used for two
// documents, and damaged input. Written formats a document back to text, either to compare it or
// to walk through whatever a failed read left behind.
const std::string kDeclaration =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";

// The source folder is a macro that the build has to define, so the path isn't taken from the
// working directory.
std::string FixturePath() {
  return std::string(VELQUIN_SOURCE_DIR) + "/tests/project/data/every_tag.tbs";
}

// Formats into memory, so no second file is needed to see what the document would be written as.
std::string Written(const CxmlDocument& document) {
  std::ostringstream out;
  CxmlFormatter formatter(out, false);
  formatter.WriteDocument(document);
  return out.str();
}

// The children of an element with the tag, in document order.
std::vector<const CxmlElement*> ChildrenTagged(const CxmlElement& parent, const std::string& tag) {
  // Only direct children are compared; an element with the tag further down isn't found.
  std::vector<const CxmlElement*> found;
  for (int i = 0; i < parent.GetChildCount(); ++i)
    if (parent.GetChild(i)->GetTag() == tag) found.push_back(parent.GetChild(i));
  return found;
}

// Searches only the generic attribute list, where an element keeps what its class doesn't convert.
// A missing attribute gives a marker text rather than an empty string, so it can't be mistaken for
// an attribute with an empty value.
std::string Attribute(const CxmlElement& element, const std::string& name) {
  for (int i = 0; i < element.GetAttributeCount(); ++i)
    if (element.GetAttribute(i).GetName() == name) return element.GetAttribute(i).GetValue();
  return "<absent>";
}

class CtbmlParserFixture : public testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can use the document
  // without checking the parse again.
  void SetUp() override { ASSERT_TRUE(parser.Parse(FixturePath(), document)); }

  // Dereferences without a check, so the fixture file must keep a project as its root.
  CtbmlProject& Project() { return *document.GetProject(); }

  // GoogleTest builds a new fixture object for each test, so parser and document start out empty
  // every time.
  CtbmlParser parser;
  CtbmlDocument document;
};

TEST_F(CtbmlParserFixture, RootIsTheProjectWithItsAttributesConverted) {
  ASSERT_NE(document.GetProject(), nullptr);
  EXPECT_EQ(document.GetRoot(), document.GetProject());
  EXPECT_EQ(Project().GetApplication(), "Velquin");
  // The expected bytes C3 A9 are the UTF-8 form of one accented letter. The slash after them also
  // ends the hex escape; a digit or a letter from a to f there would be read as part of it.
  EXPECT_EQ(Project().GetPath(), "/home/user/Caf\xC3\xA9/project.tbs");
  EXPECT_EQ(Project().GetWrs(), 3);
  // Attributes that the project converts leave the generic list, so only the unknown one is
  // counted here.
  ASSERT_EQ(Project().GetAttributeCount(), 1);
  EXPECT_EQ(Project().GetAttribute(0).GetName(), "extra");
  EXPECT_EQ(Project().GetAttribute(0).GetValue(), "kept & escaped");
}

// The lookups return different types, so each row holds its result as the common base class, and
// the loop casts it back to reach the name. Where an id is read twice, the name tells which of the
// two elements the map kept.
TEST_F(CtbmlParserFixture, IdMapsHoldTheLastElementReadForEachId) {
  struct Entry {
    const char* name;
    const CxmlElement* found;
    std::string expectedName;  // the n attribute of the element the map should hold
  };
  const Entry entries[] = {
      {"locator 1, read twice", document.FindLocator(1), "same id as the first"},
      {"locator 2", document.FindLocator(2), ""},
      {"reference system 4", document.FindReferenceSystem(4), "frame"},
      {"camera info 5", document.FindCameraInfo(5), "Camera"},
      {"shot 7, read twice", document.FindShot(7), "same id as the first shot"},
      {"shot 42 under an unknown tag", document.FindShot(42), ""},
      {"contour 11", document.FindContourMask(11), "outline"},
      {"contour 13 of a hot spot", document.FindContourMask(13), ""},
      {"pair 12", document.FindPairEqualizationFunc(12), "<no name>"},
      {"material 3, read twice", document.FindMaterial(3), "same id as paint"},
      {"material 14", document.FindMaterial(14), "textured"},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    // A null result ends the whole test, not just this row, and the trace above names the row it
    // stopped at.
    ASSERT_NE(entry.found, nullptr);
    // Stays unchanged for a type with no cast below, which is what the row for pair 12 expects. An
    // empty expected name is different: the element has a name, and it is empty.
    std::string name = "<no name>";
    if (auto* locator = dynamic_cast<const CtbmlLocator*>(entry.found)) name = locator->GetName();
    if (auto* system = dynamic_cast<const CtbmlReferenceSystem*>(entry.found))
      name = system->GetName();
    if (auto* info = dynamic_cast<const CtbmlCameraInfo*>(entry.found)) name = info->GetName();
    if (auto* shot = dynamic_cast<const CtbmlShot*>(entry.found)) name = shot->GetName();
    if (auto* mask = dynamic_cast<const CtbmlContourMask*>(entry.found)) name = mask->GetName();
    if (auto* material = dynamic_cast<const CtbmlMaterial*>(entry.found))
      name = material->GetName();
    EXPECT_EQ(name, entry.expectedName);
  }

  // The element an id was taken from stays in the tree and in its parent's list.
  EXPECT_EQ(Project().GetLocatorCount(), 3);
  EXPECT_EQ(Project().GetLocator(0)->GetName(), "Corner <A>");
  // The map gives the later material for id 3, while the list still has the earlier one, paint, in
  // first place.
  EXPECT_EQ(Project().GetMaterial(0)->GetName(), "paint");
  // A shot without an id, the lower-case tag and the marker's id enter no map.
  EXPECT_EQ(Project().GetShotCount(), 3);
  // A shot with no id attribute must not be entered under 0. An attribute that converts to 0 is
  // entered, as the small case with the id "abc" shows.
  EXPECT_EQ(document.FindShot(0), nullptr);
  EXPECT_EQ(document.FindShot(99), nullptr);
  EXPECT_EQ(document.FindShot(9), nullptr);
  EXPECT_EQ(document.FindLocator(9), nullptr);
  EXPECT_EQ(document.FindContourMask(9), nullptr);
}

// An element that comes too late for its slot is still a child, so each check pairs the slot with
// the child count. Paint has two children but only its color can be reached through a slot.
TEST_F(CtbmlParserFixture, SingleSlotsKeepTheFirstAndExclusivePairsTheFirstOfThePair) {
  CtbmlLocator& second = *Project().GetLocator(1);
  ASSERT_NE(second.GetPosition(), nullptr);
  EXPECT_EQ(second.GetPosition()->GetX(), 0.0);
  EXPECT_EQ(second.GetChildCount(), 2);

  CtbmlMaterial& paint = *Project().GetMaterial(0);
  EXPECT_NE(paint.GetColor(), nullptr);
  EXPECT_EQ(paint.GetTextureMap(), nullptr);
  EXPECT_EQ(paint.GetChildCount(), 2);
  // The reverse of paint: here the texture map holds the pair, so the color slot stays empty.
  CtbmlMaterial& textured = *Project().GetMaterial(1);
  EXPECT_NE(textured.GetTextureMap(), nullptr);
  EXPECT_EQ(textured.GetColor(), nullptr);
  EXPECT_EQ(textured.GetTextureMap()->GetSlCount(), 4);

  CtbmlMarker& marker = *Project().GetShot(0)->GetImagePlane()->GetImageFrame(0)->GetMarker(0);
  // The kind follows the tracking element that was accepted, and the getter for the other one then
  // gives null.
  EXPECT_EQ(marker.GetTrackingKind(), CtbmlMarker::kPatternTracking);
  EXPECT_EQ(marker.GetTrackingArea(), nullptr);
  EXPECT_EQ(marker.GetChildCount(), 2);
}

TEST_F(CtbmlParserFixture, MisplacedAndUnknownTagsStayInTheTree) {
  // A position straight under the project: typed, converted, a plain child.
  const std::vector<const CxmlElement*> positions = ChildrenTagged(Project(), "P");
  ASSERT_EQ(positions.size(), 1u);
  // The cast succeeds only if the parser made the typed class, even though the project has no slot
  // for a position.
  const auto* position = dynamic_cast<const CtbmlPosition*>(positions[0]);
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->GetZ(), 3.0);

  // Tags are case-sensitive: the lower-case shot is a generic element with its text attributes.
  const std::vector<const CxmlElement*> lower = ChildrenTagged(Project(), "shot");
  ASSERT_EQ(lower.size(), 1u);
  EXPECT_EQ(dynamic_cast<const CtbmlShot*>(lower[0]), nullptr);
  // The id is still text here, since a generic element converts nothing; that is also why shot 99
  // is in no map.
  EXPECT_EQ(Attribute(*lower[0], "i"), "99");

  // A known tag under an unknown one is typed and sits in the unknown element.
  const std::vector<const CxmlElement*> wraps = ChildrenTagged(Project(), "WRAP");
  ASSERT_EQ(wraps.size(), 1u);
  ASSERT_EQ(wraps[0]->GetChildCount(), 1);
  // The two pointers must be equal: the map refers to the very element in the tree and not to a
  // copy, at whatever depth it sits.
  EXPECT_EQ(document.FindShot(42), wraps[0]->GetChild(0));

  // Attributes the classes do not know are kept, also on the tags that know none.
  EXPECT_EQ(Attribute(*Project().GetShot(0), "custom"), "x");
  EXPECT_EQ(Attribute(*Project().GetSceneObject(0), "note"), "kept");
  // Takes the first match without checking the list, so the fixture's first scene object must keep
  // an XF child.
  EXPECT_EQ(Attribute(*ChildrenTagged(*Project().GetSceneObject(0), "XF")[0], "flag"), "1");
}

TEST_F(CtbmlParserFixture, ValuesAreConvertedAsTheMarkupReadsThem) {
  const CtbmlColor& color = *Project().GetLocator(0)->GetColor();
  // 300 is 256 + 44, so 44 remains; -1 wraps round to 255. Nothing is clamped, as clamping would
  // give 255 and 0.
  EXPECT_EQ(color.GetRed(), 44);                                        // 300 keeps its low 8 bits
  EXPECT_EQ(color.GetGreen(), 255);                                     // -1 likewise
  EXPECT_EQ(Project().GetCameraInfo(0)->GetPrincipalPointStatus(), 0);  // unknown keyword
  // The axis element stays in its list even when its keyword converts to 0.
  EXPECT_EQ(Project().GetReferenceSystem(0)->GetReferenceAxis(1)->GetAxis(), 0);  // "Y"

  const CtbmlPairEqualizationFunc& pair =
      *Project().GetShot(0)->GetImagePlane()->GetEqualizationFunction()->GetPairEqualizationFunc(0);
  ASSERT_EQ(pair.GetLookupTableCount(), 2);
  const CtbmlLookupTable& table = *pair.GetLookupTable(0);
  EXPECT_EQ(table.GetChannel(), 3);
  ASSERT_EQ(table.GetValueCount(), 17);
  EXPECT_EQ(table.GetValue(3), 44);  // 300
  // The entry at index 5 is 5, so the letter before the digit neither takes up an entry of its own
  // nor turns the number into 0.
  EXPECT_EQ(table.GetValue(5), 5);   // "x5": letters only separate
  // A table without values is still counted among the pair's tables, with a length of 0.
  EXPECT_EQ(pair.GetLookupTable(1)->GetValueCount(), 0);

  const CtbmlBinaryObject& blob = *Project().GetPreferences()->GetBinaryObject(0);
  EXPECT_EQ(blob.GetName(), "Codec Settings");
  EXPECT_EQ(blob.GetBytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

  const CtbmlFace& face = *Project().GetSceneObject(0)->GetMesh()->GetFace(0);
  ASSERT_EQ(face.GetVertexIndexCount(), 3);
  EXPECT_EQ(face.GetVertexIndex(0), 1);
  EXPECT_EQ(face.GetVertexIndex(2), 3);
}

// Small documents, each read into a fresh document and checked.
struct SmallCase {
  // Used unchanged as the test name, so it must be unique and hold only letters and digits.
  std::string name;
  std::string body;  // after the declaration
  // Runs only after a successful parse. An ASSERT inside it returns from the function alone, which
  // is enough because the test does nothing afterwards.
  std::function<void(CtbmlDocument&)> check;
};

class CtbmlParserSmall : public testing::TestWithParam<SmallCase> {};

TEST_P(CtbmlParserSmall, Reads) {
  testsupport::TempFolder folder;
  const std::string path = folder.Write("small.tbs", kDeclaration + GetParam().body);
  // Each case needs a new document, because one that already has a root takes in nothing more.
  CtbmlDocument document;
  CtbmlParser parser;
  ASSERT_TRUE(parser.Parse(path, document));
  GetParam().check(document);
}

const SmallCase kSmallCases[] = {
    {"PreferencesAtTheTopMakeARootButNoProject", "<PREFS><VINT n=\"a\" v=\"3\"/></PREFS>\n",
     [](CtbmlDocument& d) {
       EXPECT_EQ(d.GetProject(), nullptr);
       // The root has its typed class although it is no project, so the root and the project have
       // to be asked for separately.
       auto* preferences = dynamic_cast<CtbmlPreferences*>(d.GetRoot());
       ASSERT_NE(preferences, nullptr);
       ASSERT_EQ(preferences->GetIntegerValueCount(), 1);
       EXPECT_EQ(preferences->GetIntegerValue(0)->GetValue(), 3);
     }},
    {"UnknownTopTagIsAGenericRoot", "<OTHER a=\"1\"><SHOT i=\"3\"/></OTHER>\n",
     [](CtbmlDocument& d) {
       EXPECT_EQ(d.GetProject(), nullptr);
       ASSERT_NE(d.GetRoot(), nullptr);
       EXPECT_EQ(d.GetRoot()->GetTag(), "OTHER");
       // Ids are entered for the whole document, so a shot is found even when the root above it is
       // generic and no project exists.
       EXPECT_NE(d.FindShot(3), nullptr);
     }},
    {"NumbersReadTheirLeadingDigits", "<TBML><SHOT i=\"abc\" w=\"12px\" z=\"2.5e1m\"/></TBML>\n",
     [](CtbmlDocument& d) {
       CtbmlShot& shot = *d.GetProject()->GetShot(0);
       // With no leading digits the result is 0, "12px" stops at the letter, and "2.5e1m" takes
       // the exponent in before it stops: 2.5 times 10 is 25.
       EXPECT_EQ(shot.GetId(), 0);
       EXPECT_EQ(shot.GetWidth(), 12);
       EXPECT_EQ(shot.GetZ(), 25.0);
       EXPECT_EQ(d.FindShot(0), &shot);  // an id attribute, however odd, registers
     }},
    {"IdsAreTheUnsignedNumbersOfTheFile", "<TBML><MTL i=\"4294967295\"/><L i=\"-2\"/></TBML>\n",
     [](CtbmlDocument& d) {
       // This is the largest 32-bit value, which a signed id would turn into -1. The -2 of the
       // locator wraps to 4294967296 - 2 = 4294967294.
       EXPECT_NE(d.FindMaterial(4294967295u), nullptr);
       EXPECT_NE(d.FindLocator(4294967294u), nullptr);
     }},
    {"ProjectTimeRangeFillsItsSlot", "<TBML><TRNG t=\"4\" d=\"-1\"/><TRNG t=\"9\"/></TBML>\n",
     [](CtbmlDocument& d) {
       ASSERT_NE(d.GetProject()->GetTimeRange(), nullptr);
       // The first time range keeps the slot, so the time is 4 and not 9, yet both elements count
       // as children.
       EXPECT_EQ(d.GetProject()->GetTimeRange()->GetTime(), 4);
       EXPECT_EQ(d.GetProject()->GetTimeRange()->GetDuration(), -1);
       EXPECT_EQ(d.GetProject()->GetChildCount(), 2);
     }},
    {"CarriageReturnLineEndsReadLikeLineFeeds",
     "<TBML>\r\n<SHOT i=\"1\" n=\"a\"/>\r\n<MTL i=\"2\">\r\n<C r=\"1\" g=\"2\" "
     "b=\"3\"/>\r\n</MTL>\r\n"
     "</TBML>\r\n",
     [](CtbmlDocument& d) {
       // The version, the application and the shot's size aren't in the input; they are defaults
       // that the writer adds. The carriage returns must be gone from the text.
       EXPECT_EQ(Written(d),
                 kDeclaration +
                     "<TBML v=\"1.2.1\" app=\"TAMBLOR\">\n<SHOT i=\"1\" n=\"a\" w=\"0\" "
                     "h=\"0\"/>\n<MTL i=\"2\">\n<C r=\"1\" g=\"2\" b=\"3\"/>\n</MTL>\n"
                     "</TBML>\n");
     }},
    {"NestedProjectIsAPlainChild",
     "<TBML><SOBJ><TBML v=\"9\"><SHOT i=\"5\"/></TBML></SOBJ></TBML>\n",
     [](CtbmlDocument& d) {
       CxmlElement& object = *d.GetProject()->GetSceneObject(0);
       ASSERT_EQ(object.GetChildCount(), 1);
       auto* nested = dynamic_cast<CtbmlProject*>(object.GetChild(0));
       ASSERT_NE(nested, nullptr);
       // Only its place is unusual: the inner project still converts its attributes and collects
       // its own shots, and its shot's id goes into the outer document's map.
       EXPECT_EQ(nested->GetVersion(), "9");
       EXPECT_EQ(nested->GetShotCount(), 1);
       EXPECT_EQ(d.FindShot(5), nested->GetShot(0));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, CtbmlParserSmall, testing::ValuesIn(kSmallCases),
                         [](const testing::TestParamInfo<SmallCase>& info) {
                           return info.param.name;
                         });

TEST(CtbmlParser, DocumentWithARootTakesNothingMore) {
  testsupport::TempFolder folder;
  const std::string path =
      folder.Write("p.tbs", kDeclaration + "<TBML><SHOT i=\"1\"><TRNG/></SHOT><X/></TBML>\n");
  CtbmlDocument document;
  // Gives the document its root before the parser runs. The parse still succeeds, but neither
  // elements nor ids from the file may get in.
  CtbmlProject* project = document.CreateProject();
  CtbmlParser parser;
  EXPECT_TRUE(parser.Parse(path, document));
  EXPECT_EQ(document.GetProject(), project);
  EXPECT_EQ(project->GetChildCount(), 0);
  EXPECT_EQ(document.FindShot(1), nullptr);
}

// Both documents are checked for the other's shot as well as their own, so an id or target
// document carried over from the first parse would show.
TEST(CtbmlParser, OneParserFillsOneDocumentAfterAnother) {
  testsupport::TempFolder folder;
  const std::string first = folder.Write("a.tbs", kDeclaration + "<TBML><SHOT i=\"1\"/></TBML>\n");
  const std::string second = folder.Write("b.tbs", kDeclaration + "<TBML><SHOT i=\"2\"/></TBML>\n");
  CtbmlParser parser;
  CtbmlDocument a;
  CtbmlDocument b;
  ASSERT_TRUE(parser.Parse(first, a));
  ASSERT_TRUE(parser.Parse(second, b));
  EXPECT_NE(a.FindShot(1), nullptr);
  EXPECT_EQ(a.FindShot(2), nullptr);
  EXPECT_NE(b.FindShot(2), nullptr);
  EXPECT_EQ(b.FindShot(1), nullptr);
}

TEST(CtbmlParser, TruncatedAndCorruptedCopiesFailOrReadWithoutHarm) {
  const std::string text = testsupport::ReadFileBytes(FixturePath());
  ASSERT_FALSE(text.empty());
  // The end tag is 7 characters long, so the longest possible cut, end + 6, still lacks the
  // closing bracket. Searching from the back finds the root's own end tag even if a project is
  // nested inside. The first cut is 0, an empty file, which must fail too.
  const size_t end = text.rfind("</TBML>");
  testsupport::TempFolder folder;
  // Every cut before the root's end tag is complete fails; what was read stays writable.
  for (size_t cut = 0; cut < end + 7; cut += 17) {
    const std::string path = folder.Write("cut.tbs", text.substr(0, cut));
    CtbmlDocument document;
    CtbmlParser parser;
    EXPECT_FALSE(parser.Parse(path, document)) << "cut at " << cut;
    // The text is thrown away; the call is there to make the formatter visit every part of the
    // unfinished tree.
    Written(document);
  }
  // Bytes replaced by markup characters, a zero, or a byte beyond ASCII: the read may fail or
  // succeed, but never reads or writes outside what it owns (the sanitizers watch).
  const char replacements[] = {'<', '>', '&', '"', '\0', '\xFF', '/', '='};
  for (size_t at = 3; at < text.size(); at += 53) {
    for (char replacement : replacements) {
      // Starts from the intact text each time, so a copy has exactly one changed byte.
      std::string damaged = text;
      damaged[at] = replacement;
      const std::string path = folder.Write("damaged.tbs", damaged);
      CtbmlDocument document;
      CtbmlParser parser;
      // The result is ignored on purpose, since a changed byte inside a value can leave the markup
      // well formed.
      parser.Parse(path, document);
      Written(document);
    }
  }
}

}  // namespace
