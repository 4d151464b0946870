/*
 * Exercises the page container interface through a small list-backed implementation. Calls by page
 * are turned into an index first, so the checks on an index also decide what happens to a page the
 * list doesn't hold. Adding filters by page type, and the active page is a position in the list,
 * which removal has to keep in range.
 */
#include "kernel/CtbPageContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernel/CtbPage.h"

namespace {

// A settings page of the test's own kind; any other page is no page to the container below.
class SettingsPage : public CtbPage {};
class ForeignPage : public CtbPage {};

// A container over a list that accepts only its own kind of page, as a window layer's container
// does with its pages.
class ListContainer : public CtbPageContainer {
 public:
  int GetPageCount() override { return static_cast<int>(m_pages.size()); }
  CtbPage* GetActivePage() override { return GetPage(m_active); }
  CtbPage* GetPage(int index) override {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
  }
  bool SetActivePage(CtbPage* page) override { return SetActivePage(IndexOf(page)); }
  bool SetActivePage(int index) override {
    if (GetPage(index) == nullptr) return false;
    m_active = index;
    return true;
  }
  void AddPage(CtbPage* page) override {
    if (auto* own = dynamic_cast<SettingsPage*>(page)) m_pages.push_back(own);
  }
  void RemovePage(int index) override {
    if (GetPage(index) == nullptr) return;
    m_pages.erase(m_pages.begin() + index);
    // Pages after the removed one move down a place while the active index stays, so removing the
    // active first of two makes the second active. Removing the last page of all leaves -1, which
    // GetPage answers with null.
    if (m_active >= GetPageCount()) m_active = GetPageCount() - 1;
  }
  void RemovePage(CtbPage* page) override { RemovePage(IndexOf(page)); }

 private:
  // Gives -1 for a page that isn't in the list, null included; GetPage refuses that index, so
  // SetActivePage returns false and RemovePage does nothing.
  int IndexOf(CtbPage* page) {
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
  }
  std::vector<SettingsPage*> m_pages;
  int m_active = 0;
};

TEST(PageContainer, PagesAreReachedByIndexOrByPage) {
  SettingsPage display, files;
  ForeignPage foreign;
  ListContainer sheet;
  CtbPageContainer& container = sheet;
  EXPECT_EQ(container.GetActivePage(), nullptr);
  container.AddPage(&display);
  container.AddPage(&foreign);  // not a page of this container
  container.AddPage(&files);
  EXPECT_EQ(container.GetPageCount(), 2);
  EXPECT_EQ(container.GetPage(1), &files);
  EXPECT_EQ(container.GetPage(2), nullptr);

  EXPECT_TRUE(container.SetActivePage(1));
  EXPECT_EQ(container.GetActivePage(), &files);
  EXPECT_TRUE(container.SetActivePage(static_cast<CtbPage*>(&display)));
  EXPECT_EQ(container.GetActivePage(), &display);
  EXPECT_FALSE(container.SetActivePage(&foreign));
  EXPECT_FALSE(container.SetActivePage(5));

  container.RemovePage(&display);
  EXPECT_EQ(container.GetPageCount(), 1);
  EXPECT_EQ(container.GetActivePage(), &files);
  container.RemovePage(0);
  EXPECT_EQ(container.GetPageCount(), 0);
  EXPECT_EQ(container.GetActivePage(), nullptr);
}

}  // namespace
