/*
 * Shared helpers of the UI library: localized texts from the library's own bundle, user texts for
 * network errors, resource paths, rectangle arithmetic and a counted network activity indicator.
 * The bundle is opened once per start of the process's state under a mutex. Every library text
 * goes through that bundle and falls back to its key. The indicator follows a mutex-guarded count
 * that begin and end move: it shows on the first begin and hides when the count runs out.
 */
#include "uilib/core/ULGlobal.h"

#include <mutex>

#include "Foundation/NSBundle.h"
#include "Foundation/NSLocale.h"
#include "Foundation/NSNumberFormatter.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSURLError.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"

namespace {

constexpr std::string_view kBundleScheme = "bundle://";
constexpr std::string_view kDocumentsScheme = "documents://";

// Guards gActivityCount across threads. The forgetter also takes it when a new start of the
// process's state resets the count.
std::mutex gActivityMutex;
int gActivityCount = 0;

}  // namespace

bool ULStringHasText(const Value& object) {
  return object.isString() && !object.string().empty();
}

std::string ULUserLanguageLocale() {
  std::vector<std::string> languages = NSLocale::preferredLanguages();
  if (languages.empty()) return NSLocale::currentLocaleIdentifier();
  return NSLocale::localeIdentifierFromLanguage(languages.front());
}

std::string ULLibraryLocalizedString(std::string_view key, std::string_view) {
  // Opened on first use and kept for the start of the process's state: the next start may have
  // its main bundle elsewhere.
  struct Opened {
    bool tried = false;
    std::shared_ptr<NSBundle> bundle;
  };
  static std::mutex lock;
  static ProcessState::Slot<Opened> opened;
  std::shared_ptr<NSBundle> bundle;
  {
    std::lock_guard<std::mutex> guard(lock);
    // The tried flag makes a failed open stick as well. With no bundle found, later calls return
    // the key at once instead of searching again.
    if (!opened->tried) {
      opened->bundle = NSBundle::bundleWithPath(ULBundleResourcePath("ULKit.bundle"));
      opened->tried = true;
    }
    // The bundle is copied out under the lock, so the lookup below runs without holding it.
    bundle = opened->bundle;
  }
  return bundle ? bundle->localizedStringForKey(key) : std::string(key);
}

std::string ULErrorUserText(const NSErrorPtr& error) {
  // A null error or a non-URL domain falls through to the generic text.
  if (error && error->domain() == NSURLErrorDomain) {
    if (error->code() == NSURLErrorTimedOut)
      return ULLibraryLocalizedString("Connection Timed Out");
    if (error->code() == NSURLErrorNotConnectedToInternet)
      return ULLibraryLocalizedString("No Internet Connection");
    return ULLibraryLocalizedString("Connection Error");
  }
  return ULLibraryLocalizedString("Error");
}

std::string ULFormatDecimalInteger(long long number) {
  NSNumberFormatter formatter;
  formatter.setNumberStyle(NSNumberFormatterStyle::Decimal);
  return formatter.stringFromNumber(Value(number));
}

bool ULHasBundleScheme(std::string_view url) {
  return url.starts_with(kBundleScheme);
}

bool ULHasDocumentsScheme(std::string_view url) {
  return url.starts_with(kDocumentsScheme);
}

std::string ULBundleResourcePath(std::string_view relativePath) {
  return stringByAppendingPathComponent(NSBundle::mainBundle()->resourcePath(), relativePath);
}

std::string ULDocumentsResourcePath(std::string_view relativePath) {
  return stringByAppendingPathComponent(NSDocumentDirectory(), relativePath);
}

CGRect ULRectShrink(CGRect rect, CGFloat dx, CGFloat dy) {
  // Only the size shrinks: a 100×50 rect with dx 10 and dy 5 becomes 90×45 at the same origin.
  // Negative deltas grow it.
  return CGRectMake(rect.origin.x, rect.origin.y, rect.size.width - dx, rect.size.height - dy);
}

CGRect ULRectApplyInsets(CGRect rect, UIEdgeInsets insets) {
  // Each inset moves its edge inward. A (0,0,100,50) rect with left 10, right 5, top 2 and bottom
  // 3 becomes (10,2,85,45).
  return CGRectMake(rect.origin.x + insets.left, rect.origin.y + insets.top,
                    rect.size.width - (insets.left + insets.right),
                    rect.size.height - (insets.top + insets.bottom));
}

void ULNetworkActivityBegin() {
  // The activities of one start of the process's state: the next one counts from none.
  static ProcessState::Forgetter none([] {
    std::lock_guard<std::mutex> lock(gActivityMutex);
    gActivityCount = 0;
  });
  // Armed on every begin, so the reset is registered for the current start of the process's state.
  none.arm();
  std::lock_guard<std::mutex> lock(gActivityMutex);
  // Only the step from 0 to 1 touches the indicator; nested begins just count.
  if (gActivityCount == 0)
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
  ++gActivityCount;
}

void ULNetworkActivityEnd() {
  std::lock_guard<std::mutex> lock(gActivityMutex);
  // A count of 1 or less hides the indicator and settles at 0, so an unmatched end cannot drive
  // the count negative.
  if (gActivityCount <= 1) {
    gActivityCount = 0;
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
  } else {
    --gActivityCount;
  }
}
