// The buttons of the platform's prompts (alert views and action sheets): one rounded button a
// title, its colours chosen by its index, that reports a tap by its index to the prompt while the
// prompt lives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIView.h"

struct UIPromptButtonColors {
  std::shared_ptr<UIColor> title;
  std::shared_ptr<UIColor> background;
};

// Adds a button for each of `titles` to `prompt`, in order, and appends it to `views`.
void addPromptButtons(UIView& prompt, const std::vector<std::string>& titles,
                      const std::shared_ptr<UIFont>& font,
                      const std::function<UIPromptButtonColors(long index)>& colors,
                      const std::function<void(UIView& prompt, long index)>& tapped,
                      std::vector<std::shared_ptr<UIButton>>& views);
