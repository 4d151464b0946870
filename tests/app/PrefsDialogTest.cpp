// The hidden preferences dialog: it opens with the document's values, OK writes them back, and a
// refused field (letters in a height, a quality outside 1..100, a height outside 16..4459, a focal of 0 or
// less) names itself and leaves the document and every other field untouched.
#include <gtest/gtest.h>

#include <memory>

#include "app/CbrevDoc.h"
#include "app/CbrevPrefsDlg.h"
#include "app/kernel/CqlkKernel.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Drives the preferences dialog without opening its window: a document with known values is loaded
// into the dialog, a test takes the fields as a plain struct, edits them, and hands them back to
// Ok with the document. Ok either returns true, with the values written, or returns false, with
// the failed control and its message kept in the dialog for the test to read. The numbers travel
// as text, so parsing and range checks are part of what Ok is tested for. SetUp's values are the
// baseline the tests compare against, so changing one there means changing the expectations too.
class PrefsTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    doc = std::make_unique<CbrevDoc>(preferences);
    doc->rotate = true;
    doc->flip = false;
    doc->autoCrop = true;
    // Neither the sphere nor a value the dialog can choose: the full sphere box must open clear,
    // and an OK with it clear must leave this type alone.
    doc->projectType = CbrevDoc::kMosaic;
    doc->SetDefaultFocal(35.5);
    doc->renderHeight = 300;
    doc->highDefinitionHeight = 900;
    doc->jpegQuality = 70;
    dialog.LoadFromDocument(*doc);
  }
  std::unique_ptr<CbrevDoc> doc;
  CbrevPrefsDlg dialog;
};

TEST_F(PrefsTest, OpensWithTheDocumentsValuesAndOkWritesThemBack) {
  const CbrevPrefsDlg::Fields f = dialog.GetFields();
  EXPECT_TRUE(f.rotate);
  EXPECT_FALSE(f.flip);
  EXPECT_TRUE(f.autoCrop);
  EXPECT_FALSE(f.fullSphere);
  EXPECT_EQ(f.focal, "35.5");
  EXPECT_EQ(f.renderHeight, "300");
  EXPECT_EQ(f.highDefinitionHeight, "900");
  EXPECT_EQ(f.jpegQuality, "70");
  doc->defaultFocal = 1.0;  // OK gives the focal through the document all the same
  ASSERT_TRUE(dialog.Ok(f, *doc));
  EXPECT_DOUBLE_EQ(doc->defaultFocal, 35.5);
  EXPECT_DOUBLE_EQ(doc->GetKernel().GetDefaultFocal(), 35.5);
  EXPECT_EQ(doc->renderHeight, 300);
  EXPECT_EQ(doc->jpegQuality, 70);
  EXPECT_EQ(doc->projectType, CbrevDoc::kMosaic);
}

// The box works one way: ticked, it turns the mosaic into a sphere; clear, it leaves whatever type
// the document has, so the earlier mosaic does not come back.
TEST_F(PrefsTest, FullSphereSetsTheTypeAndClearingItKeepsIt) {
  CbrevPrefsDlg::Fields f = dialog.GetFields();
  f.fullSphere = true;
  f.highDefinition = true;
  ASSERT_TRUE(dialog.Ok(f, *doc));
  EXPECT_EQ(doc->projectType, CbrevDoc::kSphere);
  EXPECT_TRUE(doc->highDefinition);
  f.fullSphere = false;
  ASSERT_TRUE(dialog.Ok(f, *doc));
  EXPECT_EQ(doc->projectType, CbrevDoc::kSphere);
}

TEST_F(PrefsTest, ARefusedFieldChangesNothing) {
  // Each row spoils a single field, so the expected control and text do not depend on the order in
  // which Ok checks them. Text that does not parse and a number out of range get different
  // messages: "12.5" is no integer, while "-1" is one but lies below 16.
  struct Case {
    const char* focal;
    const char* height;
    const char* hdHeight;
    const char* quality;
    int control;
    const char* text;
  } cases[] = {
      {"20", "300", "900", "0", CbrevPrefsDlg::kJpegQualityEdit, "Please enter an integer between 1 and 100."},
      {"20", "300", "900", "101", CbrevPrefsDlg::kJpegQualityEdit, "Please enter an integer between 1 and 100."},
      {"20", "3O0", "900", "80", CbrevPrefsDlg::kRenderHeightEdit, "Please enter an integer."},
      {"20", "300", "12.5", "80", CbrevPrefsDlg::kHighDefinitionHeightEdit, "Please enter an integer."},
      {"abc", "300", "900", "80", CbrevPrefsDlg::kFocalEdit, "Please enter a number."},
      {"0", "300", "900", "80", CbrevPrefsDlg::kFocalEdit, "Please enter a focal length greater than 0."},
      {"-4", "300", "900", "80", CbrevPrefsDlg::kFocalEdit, "Please enter a focal length greater than 0."},
      {"20", "15", "900", "80", CbrevPrefsDlg::kRenderHeightEdit, "Please enter an integer between 16 and 4459."},
      {"20", "300", "-1", "80", CbrevPrefsDlg::kHighDefinitionHeightEdit, "Please enter an integer between 16 and 4459."},
      // Heights above the largest the render can make.
      {"20", "4460", "900", "80", CbrevPrefsDlg::kRenderHeightEdit, "Please enter an integer between 16 and 4459."},
      {"20", "300", "65536", "80", CbrevPrefsDlg::kHighDefinitionHeightEdit,
       "Please enter an integer between 16 and 4459."},
      {"inf", "300", "900", "80", CbrevPrefsDlg::kFocalEdit, "Please enter a number."},
  };
  for (const Case& c : cases) {
    CbrevPrefsDlg::Fields f = dialog.GetFields();
    f.focal = c.focal;
    f.renderHeight = c.height;
    f.highDefinitionHeight = c.hdHeight;
    f.jpegQuality = c.quality;
    // A valid change beside the bad field: if Ok wrote fields as it went, flip could reach the
    // document before the refusal.
    f.flip = true;
    EXPECT_FALSE(dialog.Ok(f, *doc)) << c.focal << " " << c.height << " " << c.hdHeight << " " << c.quality;
    EXPECT_EQ(dialog.GetFailedControl(), c.control);
    EXPECT_EQ(dialog.GetFailureText().ToStdString(), c.text);
    // The document must still hold SetUp's values, which also gives the next row the same start.
    EXPECT_EQ(doc->jpegQuality, 70);
    EXPECT_EQ(doc->renderHeight, 300);
    EXPECT_DOUBLE_EQ(doc->defaultFocal, 35.5);
    EXPECT_FALSE(doc->flip);
  }
  // Blanks around a number are allowed, as are the smallest and the largest height.
  CbrevPrefsDlg::Fields f = dialog.GetFields();
  f.renderHeight = " 16 ";
  f.highDefinitionHeight = "4459";
  // Exponent notation is accepted: 1e1 is 1 x 10, read back as 10.0 below.
  f.focal = "1e1";
  ASSERT_TRUE(dialog.Ok(f, *doc));
  EXPECT_EQ(doc->renderHeight, 16);
  // Ties the 4459 in the typed text and in the messages to the document's own constant.
  EXPECT_EQ(doc->highDefinitionHeight, CbrevDoc::kMaximumRenderHeight);
  EXPECT_DOUBLE_EQ(doc->defaultFocal, 10.0);
}

}  // namespace
