#include "platform/ModalLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three loops run one over the other, as nested dialogs and a message box run theirs: the middle
// one ends. The one over it is cancelled, once however often the middle one ends; the one beneath
// is left running; an end of a loop that is not running changes nothing.
TEST(ModalLoop, AnEndingLoopCancelsTheLoopsOverItOnceAndNoneBeneathIt) {
  std::vector<std::string> cancelled;
  int outerKey = 0, middleKey = 0, innerKey = 0, elsewhere = 0;
  const plat::ModalLoop outer(&outerKey, [&] { cancelled.push_back("outer"); });
  const plat::ModalLoop middle(&middleKey, [&] { cancelled.push_back("middle"); });
  {
    const plat::ModalLoop inner(&innerKey, [&] { cancelled.push_back("inner"); });
    EXPECT_EQ(plat::ModalLoop::Running(), 3);
    plat::ModalLoop::CancelLoopsOver(&elsewhere);
    plat::ModalLoop::CancelLoopsOver(&innerKey);
    EXPECT_TRUE(cancelled.empty());
    plat::ModalLoop::CancelLoopsOver(&middleKey);
    plat::ModalLoop::CancelLoopsOver(&middleKey);
    EXPECT_EQ(cancelled, std::vector<std::string>{"inner"});
  }
  EXPECT_EQ(plat::ModalLoop::Running(), 2);
  // A loop entered after the end runs on: it is cancelled at the next end.
  const plat::ModalLoop later(&innerKey, [&] { cancelled.push_back("later"); });
  plat::ModalLoop::CancelLoopsOver(&outerKey);
  EXPECT_EQ(cancelled, (std::vector<std::string>{"inner", "later", "middle"}));
}

}  // namespace
