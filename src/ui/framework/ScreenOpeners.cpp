/*
 * Keeps one opener slot per alternative of ScreenRequest, indexed by the variant's index and held
 * in a per-process-state slot. install writes a slot, resetScreenOpeners empties them all, and
 * open dispatches a request to its kind's slot, falling back to the kind's least screen when the
 * slot is empty. The showing helpers find the navigation controller for `from` and push onto it or
 * present from it. showLeastScreen builds a UILeastScreen and hands it to showScreen.
 */
#include "ui/framework/ScreenOpeners.h"

#include <array>

#include "Foundation/ProcessState.h"
#include "UIKit/UINavigationController.h"
#include "ui/framework/UILeastScreen.h"

namespace screen_openers_detail {
namespace {

using Openers = std::array<AnyOpener, std::variant_size_v<ScreenRequest>>;

// Registered by start-up (tests register recorders) for one start of the process's state: the
// next one opens the least screens until it registers its own.
Openers& openers() {
  // A default-built std::array of std::function holds only empty openers, so every kind opens its
  // least screen until something installs one.
  static ProcessState::Slot<Openers> installed;
  return *installed;
}

}  // namespace

// `kind` is the variant index from kindOf and is not range-checked here, so it must be below the
// alternative count; an empty opener clears the slot.
void install(size_t kind, AnyOpener opener) {
  openers()[kind] = std::move(opener);
}

std::shared_ptr<UIViewController> open(const std::shared_ptr<UIViewController>& from,
                                       const ScreenRequest& request) {
  // A null `from` returns null before any opener runs, so installed openers and recorders never
  // see a null source.
  if (!from) return nullptr;
  // A copy: an opener may install another in its own place while it runs.
  if (AnyOpener opener = openers()[request.index()]) return opener(from, request);
  // std::visit passes the request's concrete type, so openLeastScreen reads that type's kTitle,
  // kScreenName and kPresentation; for example, an OpenStatusSearch request shows a modal least
  // screen titled 搜索微博.
  return std::visit([&from](const auto& kind) { return openLeastScreen(from, kind); }, request);
}

}  // namespace screen_openers_detail

// Assigning nullptr empties each slot, so the next open of any kind falls back to its least
// screen.
void resetScreenOpeners() {
  for (auto& opener : screen_openers_detail::openers()) opener = nullptr;
}

std::shared_ptr<UINavigationController> navigationFor(
    const std::shared_ptr<UIViewController>& from) {
  if (!from) return nullptr;
  // A navigation controller passed as `from` is used itself; otherwise the one `from` sits in is
  // used, which may be null.
  if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(from)) return navigation;
  return from->navigationController();
}

std::shared_ptr<UIViewController> showScreen(const std::shared_ptr<UIViewController>& from,
                                             const std::shared_ptr<UIViewController>& screen,
                                             ScreenPresentation presentation) {
  auto navigation = navigationFor(from);
  // A missing navigation controller or a null screen shows nothing and returns null.
  if (!navigation || !screen) return nullptr;
  if (presentation == ScreenPresentation::Modal)
    navigation->presentModalViewController(screen, true);
  else
    navigation->pushViewController(screen, true);
  return screen;
}

std::shared_ptr<UIViewController> showLeastScreen(const std::shared_ptr<UIViewController>& from,
                                                  std::string_view title,
                                                  std::string_view screenName,
                                                  ScreenPresentation presentation) {
  return showScreen(from,
                    std::make_shared<UILeastScreen>(std::string(title), std::string(screenName)),
                    presentation);
}
