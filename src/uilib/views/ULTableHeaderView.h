// The tinted section header of plain library tables: the style sheet's "tableHeader" style
// behind the title, which sits 12 points in and is centred vertically.  Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UILabel.h"
#include "uilib/views/ULView.h"

class ULTableHeaderView : public ULView {
  NS_CLASS(ULTableHeaderView, ULView)

 public:
  ULTableHeaderView() : ULTableHeaderView(std::string()) {}
  // initWithTitle:
  explicit ULTableHeaderView(const std::string& title);

  const std::shared_ptr<UILabel>& label() const { return label_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<UILabel> label_;
};
