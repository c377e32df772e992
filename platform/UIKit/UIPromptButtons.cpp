/*
 * Builds one rounded button per title for a prompt, colours each from `colors(i)`, adds it to the
 * prompt and to `views`, and routes its touch-up-inside to `tapped` with that index.
 */
#include "UIKit/UIPromptButtons.h"

#include "QuartzCore/CALayer.h"
#include "UIKit/UIControl.h"
#include "UIKit/UILabel.h"

void addPromptButtons(UIView& prompt, const std::vector<std::string>& titles,
                      const std::shared_ptr<UIFont>& font,
                      const std::function<UIPromptButtonColors(long index)>& colors,
                      const std::function<void(UIView& prompt, long index)>& tapped,
                      std::vector<std::shared_ptr<UIButton>>& views) {
  // The action holds the prompt only weakly, so a button kept in `views` neither keeps the prompt
  // alive nor calls `tapped` once it is gone.
  std::weak_ptr<NSObject> weak = prompt.weak_from_this();
  for (long i = 0; i < long(titles.size()); ++i) {
    auto button = std::make_shared<UIButton>(CGRectZero);
    button->setTitle(titles[size_t(i)], UIControlStateNormal);
    button->titleLabel()->setFont(font);
    const UIPromptButtonColors c = colors(i);
    button->setTitleColor(c.title, UIControlStateNormal);
    button->setBackgroundColor(c.background);
    button->layer()->setCornerRadius(6);
    // `i` is captured by value, so each button reports its own index: with titles {"OK",
    // "Cancel"}, tapping Cancel calls tapped(prompt, 1).
    button->addTarget(UIControlAction{"buttonClicked:", weak,
                                      [weak, i, tapped](UIControl&, UIEvent*) {
                                        if (auto p = std::static_pointer_cast<UIView>(weak.lock()))
                                          tapped(*p, i);
                                      }},
                      UIControlEventTouchUpInside);
    views.push_back(button);
    prompt.addSubview(button);
  }
}
