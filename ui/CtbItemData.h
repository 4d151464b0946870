#pragma once
// A payload of lists and drags: a text with an item number and a second number, both -1 unless
// given.
#include <memory>

#include "core/CtbString.h"
#include "kernel/CtbData.h"

class CtbItemData : public CtbStringData {
 public:
  CtbItemData() : CtbStringData(CtbString()) {}
  CtbItemData(const CtbString& text, int item, int second) : CtbStringData(text), m_item(item), m_second(second) {}
  // The number in decimal as the text.
  CtbItemData(int number, int item, int second) : CtbStringData(number), m_item(item), m_second(second) {}

  int GetItem() const { return m_item; }
  void SetItem(int item) { m_item = item; }
  int GetSecond() const { return m_second; }
  void SetSecond(int second) { m_second = second; }
  std::unique_ptr<CtbData> Clone() const override { return std::make_unique<CtbItemData>(*this); }

 private:
  int m_item = -1;
  int m_second = -1;
};
