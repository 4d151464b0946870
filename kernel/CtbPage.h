#pragma once
// One page of a page container: the window-independent side of a settings page. The windowing
// layer's pages derive from it, and a container casts a page back to its own page class, so the
// type only needs to be polymorphic.
class CtbPage {
 public:
  CtbPage() = default;
  CtbPage(const CtbPage&) = delete;
  CtbPage& operator=(const CtbPage&) = delete;
  virtual ~CtbPage() = default;
};
