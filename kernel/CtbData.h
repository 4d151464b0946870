#pragma once
// Payload items that a data control carries, such as the rows of a choice list. Each item is owned
// by exactly one control; a copied control gets its own copies through Clone.
#include <memory>

#include "core/CtbString.h"

class CtbData {
 public:
  CtbData() = default;
  virtual ~CtbData() = default;
  virtual std::unique_ptr<CtbData> Clone() const = 0;

 protected:
  CtbData(const CtbData&) = default;
  CtbData& operator=(const CtbData&) = default;
};

// One text: a row of a combo or list widget.
class CtbStringData : public CtbData {
 public:
  explicit CtbStringData(const CtbString& text) : m_text(text) {}
  // The number in decimal ("%d").
  explicit CtbStringData(int number);

  const CtbString& GetString() const { return m_text; }
  std::unique_ptr<CtbData> Clone() const override;

 private:
  CtbString m_text;
};
