// The writer's check of a project file against the reader's bounds agrees with the reader: at every
// bound around what a file needs, a file the check passes is read, and a file the reader refuses
// for its size is never passed. A save the reader would refuse fails and keeps the older file.
#include <gtest/gtest.h>

#include <string>

#include "database/CtbDatabase.h"
#include "markup/CtbmlDocument.h"
#include "markup/CxmlParser.h"
#include "project/CtbProjectWriter.h"
#include "project/CtbmlParser.h"
#include "tests/project/SampleProject.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::TempFolder;

// A project text of the shapes the writer makes: nesting, markers, a list with a range, text
// outside ASCII.
std::string ProjectText() {
  std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n<TBML v=\"1.2.1\">\n";
  text += "<SHOT i=\"1\" n=\"caf\xe9\" w=\"640\" h=\"480\">\n<IPLN img=\"photos/a.jpg\">\n<IFRM>\n";
  for (int i = 1; i <= 12; ++i)
    text += "<M i=\"" + std::to_string(i) + "\" x=\"" + std::to_string(i * 3) + ".5\" y=\"7.25\"/>\n";
  text += "</IFRM>\n</IPLN>\n<CFRM fovx=\"50\">\n<R x=\"3\"/>\n</CFRM>\n</SHOT>\n";
  text += "<MOSAIC n=\"Panorama\" sl=\"1-300 400\">\n<PAN sf=\"normal\"/>\n</MOSAIC>\n</TBML>\n";
  return text;
}

class ReaderBounds : public ::testing::Test {
 protected:
  bool Reads(const CxmlParseLimits& limits) {
    CtbmlParser parser;
    parser.SetLimits(limits);
    CtbmlDocument document;
    return parser.Parse(path_, document);
  }
  // The check and the reader at one set of bounds: passed implies read; and where the check is
  // exact, refused implies not read.
  void Agree(const CxmlParseLimits& limits, bool exact, const std::string& what) {
    std::string why;
    const bool fits = CxmlParser::FitsLimits(text_, limits, why);
    const bool reads = Reads(limits);
    if (fits) {
      EXPECT_TRUE(reads) << what << ": passed but refused by the reader";
    }
    if (exact) {
      EXPECT_EQ(fits, reads) << what << " (" << why << ")";
    }
    if (!fits) {
      EXPECT_FALSE(why.empty()) << what;
    }
  }

  TempFolder folder_;
  std::string text_ = ProjectText();
  std::string path_ = folder_.Write("p.tbs", text_);
};

TEST_F(ReaderBounds, TheCheckAgreesWithTheReaderAtEveryBound) {
  ASSERT_TRUE(Reads(CxmlParseLimits{}));
  for (int64_t elements = 1; elements <= 30; ++elements) {
    CxmlParseLimits limits;
    limits.maxElements = elements;
    Agree(limits, true, "elements " + std::to_string(elements));
  }
  for (int depth = 1; depth <= 6; ++depth) {
    CxmlParseLimits limits;
    limits.maxDepth = depth;
    Agree(limits, true, "depth " + std::to_string(depth));
  }
  for (int64_t bytes = int64_t(text_.size()) - 3; bytes <= int64_t(text_.size()) + 3; ++bytes) {
    CxmlParseLimits limits;
    limits.maxFileBytes = bytes;
    Agree(limits, true, "file bytes " + std::to_string(bytes));
  }
  for (uint64_t members = 290; members <= 310; ++members) {
    CxmlParseLimits limits;
    limits.maxRangeMembers = members;
    Agree(limits, true, "range members " + std::to_string(members));
  }
  // Memory is counted at least as the reader counts it: never passed when refused.
  for (int64_t kept = 0; kept <= 20000; kept += 37) {
    CxmlParseLimits limits;
    limits.maxKeptBytes = kept;
    Agree(limits, false, "kept bytes " + std::to_string(kept));
  }
}

TEST_F(ReaderBounds, AProjectTheReaderWouldRefuseIsNotSavedAndTheOldFileStays) {
  // A shot name longer than the reader takes in a file of its own.
  const std::string path = folder_.File("big.tbs");
  CtbDatabase small(true);
  sample_project::FillProject(small, folder_.Path());
  ASSERT_TRUE(CtbProjectWriter::SaveProjectFile(small, CtbString(path), 2, -1, false));
  const std::string before = testsupport::ReadFileBytes(path);
  CtbDatabase big(true);
  sample_project::FillProject(big, folder_.Path());
  big.GetShot(kNoElementId)->SetName(CtbString(std::string((size_t{64} << 20) + 1, 'n')));
  CtbString why;
  EXPECT_FALSE(CtbProjectWriter::SaveProjectFile(big, CtbString(path), 2, -1, false, &why));
  EXPECT_NE(why.ToStdString().find("too large to be opened again"), std::string::npos) << why.ToStdString();
  EXPECT_EQ(testsupport::ReadFileBytes(path), before);
}

}  // namespace
