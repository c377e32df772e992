// Shared pieces of the styled-text tests: fixed text metrics, a fresh style sheet with a few
// classes of boxes, and a compact picture of a node chain.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIApplicationDriver.h"
#include "support/MainLoop.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/style/ULBoxStyle.h"
#include "uilib/style/ULDefaultStyleSheet.h"
#include "uilib/style/ULTextStyle.h"
#include "uilib/styledtext/ULStyledNode.h"

// The library's sheet with boxes that float left and right, and a class without states.
class StyledTestSheet : public ULDefaultStyleSheet {
  NS_CLASS(StyledTestSheet, ULDefaultStyleSheet)
 public:
  ULStylePtr floatLeft() { return ULBoxStyle::styleWithFloats(2); }
  ULStylePtr floatRight() { return ULBoxStyle::styleWithFloats(3); }
  ULStylePtr plainLink() { return linkText(UIControlStateNormal); }
  ULStylePtr bigText() { return ULTextStyle::styleWithFont(UIFont::systemFontOfSize(18)); }
};

class StyledTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    ULStyleSheet::setGlobalStyleSheet(std::make_shared<StyledTestSheet>());
  }
};

// The chain as text: a text node as its quoted text, an element as its class name (without
// "ULStyled") with its children in brackets, siblings separated by spaces.
inline std::string shape(const std::shared_ptr<ULStyledNode>& first) {
  std::string out;
  for (auto node = first; node; node = node->nextSibling()) {
    if (!out.empty()) out += " ";
    if (auto text = std::dynamic_pointer_cast<ULStyledTextNode>(node)) {
      out += "\"" + text->text() + "\"";
      continue;
    }
    std::string name = node->className();
    if (name.rfind("ULStyled", 0) == 0) name = name.substr(8);
    out += name;
    if (auto element = std::dynamic_pointer_cast<ULStyledElement>(node)) {
      if (element->firstChild()) out += "[" + shape(element->firstChild()) + "]";
    }
  }
  return out;
}
