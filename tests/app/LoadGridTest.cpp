// The load grid's check before a stitch: a rectangle of photos, its size and middle, spare shots
// removed after one question, and the neighbour pairs for the automatic stitch.
#include <string>
#include <utility>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevLoadGrid.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "tests/app/AppTestSupport.h"

namespace {

using apptest::AppTest;
using Pairs = CqlShotPairList;

// Checks PrepareStitch, PlaceInRows and PrepareOneRow on a document whose database holds five
// shots with a size but no image file. Most tests put some of the ids on a grid, call Prepare, and
// read the outcome from the document's grid fields, the pair list and the shots left in the
// database. Prepare stands in for the user: its callback counts the questions and gives the answer
// chosen by the test.
class LoadGridTest : public AppTest {
 protected:
  LoadGridTest() : doc(preferences) {
    for (int i = 0; i < 5; ++i) {
      auto* shot = new CtbShot();
      shot->SetImageSize(64, 48);
      const int id = doc.GetKernel().GetDatabase()->AddShot(shot, false);
      shot->id = id;
      ids.push_back(id);
    }
  }
  int ShotCount() { return doc.GetKernel().GetDatabase()->GetShotIterator().Count(); }
  CbrevLoadGrid::Check Prepare(const CbrevLoadGrid& grid, Pairs& pairs, bool answer = true) {
    // Reset on every call, so the count is that of the latest Prepare alone.
    asked = 0;
    return grid.PrepareStitch(doc, pairs, [&] {
      ++asked;
      return answer;
    });
  }

  CbrevDoc doc;
  std::vector<int> ids;
  int asked = 0;
};

TEST_F(LoadGridTest, SquareOfFourListsEveryNeighbourPairOnce) {
  CbrevLoadGrid grid;
  const int a = ids[0], b = ids[1], c = ids[2], d = ids[3];
  grid.SetShot(0, 0, a);
  grid.SetShot(1, 0, b);
  grid.SetShot(0, 1, c);
  grid.SetShot(1, 1, d);
  // With the fifth shot gone none is spare, which is why no question is expected below.
  doc.GetKernel().DeleteShot(ids[4]);
  // Set beforehand so that the check below shows PrepareStitch clearing it.
  doc.rotate = true;
  Pairs pairs;
  ASSERT_EQ(Prepare(grid, pairs), CbrevLoadGrid::Check::kReady);
  EXPECT_EQ(doc.gridColumns, 2);
  EXPECT_EQ(doc.gridRows, 2);
  EXPECT_EQ(doc.firstCentreShot, a);
  EXPECT_EQ(doc.secondCentreShot, d);
  EXPECT_FALSE(doc.rotate);
  // Diagonal neighbours count too: two pairs across, two down and two diagonal make six.
  EXPECT_EQ(pairs, (Pairs{{a, b}, {a, c}, {a, d}, {b, c}, {b, d}, {c, d}}));
  EXPECT_EQ(asked, 0);
}

TEST_F(LoadGridTest, MiddleColumnHasOneCentreShot) {
  CbrevLoadGrid grid;
  // The photos stand in column 1 with column 0 empty: the rectangle need not start at the grid's
  // corner.
  for (int r = 0; r < 3; ++r) grid.SetShot(1, r, ids[r]);
  Pairs pairs;
  ASSERT_EQ(Prepare(grid, pairs), CbrevLoadGrid::Check::kReady);
  EXPECT_EQ(doc.gridColumns, 1);
  EXPECT_EQ(doc.gridRows, 3);
  EXPECT_EQ(doc.firstCentreShot, ids[1]);
  EXPECT_EQ(doc.secondCentreShot, ids[1]);
  // The first and third shots are two rows apart, so they make no pair.
  EXPECT_EQ(pairs, (Pairs{{ids[0], ids[1]}, {ids[1], ids[2]}}));
}

TEST_F(LoadGridTest, HoleInTheRectangleIsRefused) {
  CbrevLoadGrid grid;
  grid.SetShot(0, 0, ids[0]);
  grid.SetShot(2, 0, ids[1]);
  // Stale values here and in the pairs show that a refusal clears them.
  doc.gridColumns = 4;
  Pairs pairs{{1, 2}};
  EXPECT_EQ(Prepare(grid, pairs), CbrevLoadGrid::Check::kNotRectangle);
  EXPECT_EQ(doc.gridColumns, 0);
  EXPECT_EQ(doc.gridRows, 0);
  EXPECT_TRUE(pairs.empty());
  // Even the three shots off the grid stay, as a refused grid deletes nothing.
  EXPECT_EQ(ShotCount(), 5);
}

TEST_F(LoadGridTest, SpareShotsGoAfterOneQuestion) {
  CbrevLoadGrid grid;
  grid.SetShot(0, 0, ids[0]);
  grid.SetShot(1, 0, ids[1]);
  Pairs pairs;
  EXPECT_EQ(Prepare(grid, pairs, false), CbrevLoadGrid::Check::kCancelled);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ShotCount(), 5);
  EXPECT_EQ(doc.gridColumns, 2);  // written before the question
  ASSERT_EQ(Prepare(grid, pairs, true), CbrevLoadGrid::Check::kReady);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ShotCount(), 2);
  EXPECT_EQ(pairs, (Pairs{{ids[0], ids[1]}}));
}

TEST_F(LoadGridTest, PlacingInRowsFillsTopRowFirst) {
  CbrevLoadGrid grid;
  ASSERT_TRUE(grid.PlaceInRows({ids[0], ids[1], ids[2], ids[3]}, 2));
  // With two columns, index 1 lands in column 1 of row 0 and index 2 starts row 1.
  EXPECT_EQ(grid.GetShot(1, 0), ids[1]);
  EXPECT_EQ(grid.GetShot(0, 1), ids[2]);
  EXPECT_EQ(grid.CountFilled(), 4);
  EXPECT_FALSE(grid.PlaceInRows({1, 2, 3, 4}, 1));  // four rows do not fit
  // The failed call also drops the four shots placed before it.
  EXPECT_EQ(grid.CountFilled(), 0);
}

TEST_F(LoadGridTest, OneRowTakesEveryShot) {
  doc.rotate = true;
  Pairs pairs{{1, 2}};
  CbrevLoadGrid::PrepareOneRow(doc, pairs);
  EXPECT_EQ(doc.gridColumns, 5);
  EXPECT_EQ(doc.gridRows, 1);
  EXPECT_EQ(doc.firstCentreShot, -1);
  EXPECT_EQ(doc.secondCentreShot, -1);
  EXPECT_TRUE(pairs.empty());
  // Unlike PrepareStitch, the one-row preparation leaves the rotate flag as it was.
  EXPECT_TRUE(doc.rotate);
}

}  // namespace
