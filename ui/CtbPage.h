#pragma once
// One page of a page container: the portable side of a property page. A window layer's pages
// derive from it (CtxPage); containers answer pages through this type.
class CtbPage {
 public:
  CtbPage() = default;
  CtbPage(const CtbPage&) = delete;
  CtbPage& operator=(const CtbPage&) = delete;
  virtual ~CtbPage() = default;
};
