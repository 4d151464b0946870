// The save page's choices without its windows: which output a setting gives, and the pan range of a
// movie whose panorama was cropped.
#include "app/CbrevDoc.h"
#include "app/CbrevSaveJob.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::AppTest;

class SaveJobTest : public AppTest {
 protected:
  SaveJobTest() : doc(preferences), job(doc) {}
  CbrevDoc doc;
  CbrevSaveJob job;
};

TEST_F(SaveJobTest, MovieOnlyAtWebResolutionAndNeverForAScannedDocument) {
  doc.movieOutput = true;
  EXPECT_TRUE(job.IsMovieOutput());
  doc.renderResolution = CbrevDoc::kPrintResolution;
  EXPECT_FALSE(job.IsMovieOutput());
  doc.renderResolution = CbrevDoc::kWebResolution;
  doc.projectType = CbrevDoc::kDocument;
  EXPECT_FALSE(job.IsMovieOutput());
  doc.projectType = CbrevDoc::kMosaic;
  doc.movieOutput = false;
  EXPECT_FALSE(job.IsMovieOutput());
}

TEST_F(SaveJobTest, PanRangeNarrowsWithTheCroppedWidth) {
  EXPECT_EQ(CbrevDoc::MoviePanLimit(1000, 0), -180);
  EXPECT_EQ(CbrevDoc::MoviePanLimit(1000, 200), -150);  // 500 of 600
  EXPECT_EQ(CbrevDoc::MoviePanLimit(999, 1), -179);    // 499 of 500, truncated
}

TEST_F(SaveJobTest, NothingRenderedWritesNothing) {
  EXPECT_FALSE(job.WriteJpeg(CtbString(folder.File("p.jpg"))));
  EXPECT_FALSE(job.WriteMovie(CtbString(folder.File("p.mov"))));
  EXPECT_TRUE(testsupport::ReadFileBytes(folder.File("p.jpg")).empty());
  EXPECT_FALSE(job.ScaleToWidth(100));
}

}  // namespace
