#pragma once
// Helpers shared by the element-class tests: writing one element alone, and building an element
// through a filling function for table-driven cases.
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlFormatter.h"

namespace elementtests {

// The element as the project writer lays it out (no indentation), or nothing when it is left out.
inline std::string Written(const CxmlElement& element) {
  std::ostringstream out;
  CxmlFormatter formatter(out, false);
  formatter.WriteElement(element);
  return out.str();
}

using ElementBuilder = std::function<std::unique_ptr<CxmlElement>()>;

// A builder that constructs the class with its defaults and hands it to fill.
template <class Element, class Fill>
ElementBuilder Build(Fill fill) {
  return [fill] {
    auto element = std::make_unique<Element>();
    fill(*element);
    return std::unique_ptr<CxmlElement>(std::move(element));
  };
}

template <class Element>
ElementBuilder Build() {
  return Build<Element>([](Element&) {});
}

}  // namespace elementtests
