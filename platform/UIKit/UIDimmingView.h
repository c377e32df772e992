// The dimmed screen behind an alert or an action sheet.  Prompts show in a window of their own
// above the application's (alert level, filling the screen), whose one view is this translucent
// black layer: what lies below shows through, darkened, and takes no touch while the prompt is
// up.  Touches that miss the prompt end here and go no further.  Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "UIKit/UIView.h"

class UIWindow;

class UIDimmingView : public UIView {
  NS_CLASS(UIDimmingView, UIView)
 public:
  explicit UIDimmingView(CGRect frame);

  // Shows a new window over every window shown now, filling the screen and dimmed, with
  // `prompt` on its dimming view.  The window stays on the screen, held here, until takeAway;
  // the prompt keeps only a weak reference to it (the window holds the prompt), so a prompt
  // still shown when the process ends is no cycle.
  static std::shared_ptr<UIWindow> showWindowWith(const std::shared_ptr<UIView>& prompt);
  // Hides the window, takes `prompt` out of it and lets it go; the reference is reset.
  static void takeAway(std::weak_ptr<UIWindow>& window, const std::shared_ptr<UIView>& prompt);

  void touchesBegan(const UITouchSet&, UIEvent*) override {}
  void touchesMoved(const UITouchSet&, UIEvent*) override {}
  void touchesEnded(const UITouchSet&, UIEvent*) override {}
  void touchesCancelled(const UITouchSet&, UIEvent*) override {}
};
