/*
 * Keeps a list of registrations, each pairing an optional weak observer, a name and an object
 * filter with a selector or block, and delivers posted notifications to those that match. The
 * mutex guards only the list: postNotification prunes registrations whose observer died and picks
 * matches under the lock, then calls them after releasing it, so handlers may post, add or remove.
 * Removal sets a registration's removed flag as well as erasing it, which stops a delivery already
 * in progress from reaching it. Registrations taken out of the list are destroyed after the lock
 * is released.
 */
#include "Foundation/NSNotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "Foundation/ProcessState.h"

namespace {

// Equal when neither orders before the other, that is, when both share one control block; this
// holds after the object has died and across weak_ptrs to the same object.
bool sameOwner(const std::weak_ptr<void>& a, const std::weak_ptr<void>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// Empty means no owner at all; an expired weak_ptr still has one and so is not empty.
bool isEmpty(const std::weak_ptr<void>& w) {
  return sameOwner(w, std::weak_ptr<void>());
}

// The object filter of a registration.  Objects are held weakly and compared by identity;
// other values (strings, numbers) by isEqual.
struct ObjectFilter {
  bool any = true;
  bool isObject = false;
  const void* pointer = nullptr;
  std::weak_ptr<NSObject> object;
  Value value;

  static ObjectFilter from(const Value& v) {
    ObjectFilter f;
    if (v.isNil()) return f;
    f.any = false;
    if (v.isObject()) {
      f.isObject = true;
      f.object = v.object();
      // The raw address is kept so identity can be tested without locking the weak pointer.
      f.pointer = v.object().get();
    } else {
      f.value = v;
    }
    return f;
  }

  bool matches(const Value& poster) const {
    if (any) return true;
    if (isObject) {
      // The expired check keeps a dead object's address, reused by a new object, from matching.
      return poster.isObject() && poster.object().get() == pointer && !object.expired();
    }
    // A value filter never matches a nil or object poster.
    return !poster.isNil() && !poster.isObject() && value.isEqual(poster);
  }

  bool sameAs(const ObjectFilter& o) const {
    // An any filter is the same only as another any filter.
    if (any || o.any) return any == o.any;
    if (isObject != o.isObject) return false;
    return isObject ? pointer == o.pointer : value.isEqual(o.value);
  }
};

// The token of a block registration.
class BlockObserverToken : public NSObject {};

}  // namespace

struct NSNotificationCenter::Registration {
  std::weak_ptr<void> observer;
  // False for an empty observer: such a registration never expires and no removeObserver call
  // reaches it.
  bool hasObserver = false;
  // Holds the block token strongly so it cannot expire while registered; only removeObserver with
  // the token ends the registration.
  std::shared_ptr<void> retained;  // block tokens only
  std::string name;                // empty: any
  ObjectFilter filter;
  Selector selector;
  Block block;
  // Set under the lock when the registration leaves the list, and read without the lock during
  // delivery.
  std::atomic<bool> removed{false};
};

std::shared_ptr<NSNotification> NSNotification::notificationWithName(std::string_view name,
                                                                     Value object, Value userInfo) {
  return std::make_shared<NSNotification>(std::string(name), std::move(object),
                                          std::move(userInfo));
}

std::string NSNotification::description() const {
  return "NSConcreteNotification {name = " + name_ +
         (object_.isNil() ? std::string() : "; object = " + object_.description()) +
         (userInfo_.isNil() ? std::string() : "; userInfo = " + userInfo_.description()) + "}";
}

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
  // Never destroyed: observers may still remove themselves while the process exits.
  static std::shared_ptr<NSNotificationCenter>* center =
      new std::shared_ptr<NSNotificationCenter>(std::make_shared<NSNotificationCenter>());
  return *center;
}

void NSNotificationCenter::add(std::shared_ptr<Registration> registration) {
  // The default centre's observers belong to this start of the process's state: a restart
  // forgets them, as a new process has none (whoever still lives there observes anew).
  static ProcessState::Forgetter forgetObservers([] {
    auto center = defaultCenter();
    std::vector<std::shared_ptr<Registration>> forgotten;  // released outside the lock
    std::lock_guard<std::mutex> lock(center->mutex_);
    forgotten.swap(center->registrations_);
  });
  // Only the default centre's registrations are forgotten on a restart; other centres keep theirs.
  if (this == defaultCenter().get()) forgetObservers.arm();
  std::lock_guard<std::mutex> lock(mutex_);
  registrations_.push_back(std::move(registration));
}

void NSNotificationCenter::addObserver(const std::weak_ptr<void>& observer, Selector selector,
                                       std::string_view name, const Value& object) {
  // An unset selector registers nothing.
  if (!selector) return;
  auto r = std::make_shared<Registration>();
  r->observer = observer;
  r->hasObserver = !isEmpty(observer);
  r->name = std::string(name);
  r->filter = ObjectFilter::from(object);
  r->selector = std::move(selector);
  add(std::move(r));
}

void NSNotificationCenter::addObserver(const std::weak_ptr<void>& observer, Block block,
                                       std::string_view name, const Value& object) {
  if (!block) return;
  auto r = std::make_shared<Registration>();
  r->observer = observer;
  r->hasObserver = !isEmpty(observer);
  r->name = std::string(name);
  r->filter = ObjectFilter::from(object);
  r->block = std::move(block);
  add(std::move(r));
}

std::shared_ptr<NSObject> NSNotificationCenter::addObserverForName(std::string_view name,
                                                                   const Value& object,
                                                                   Block block) {
  auto token = std::make_shared<BlockObserverToken>();
  // With an empty block the token names no registration.
  if (!block) return token;
  auto r = std::make_shared<Registration>();
  r->observer = token;
  r->hasObserver = true;
  r->retained = token;
  r->name = std::string(name);
  r->filter = ObjectFilter::from(object);
  r->block = std::move(block);
  add(std::move(r));
  return token;
}

void NSNotificationCenter::removeObserver(const std::weak_ptr<void>& observer) {
  // An empty observer matches nothing, since registrations without an observer are skipped below.
  if (isEmpty(observer)) return;
  std::vector<std::shared_ptr<Registration>> removed;  // released outside the lock
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
    // Every registration of the observer goes, whatever its name or filter.
    if (!r->hasObserver || !sameOwner(r->observer, observer)) return false;
    r->removed = true;
    removed.push_back(r);
    return true;
  });
}

void NSNotificationCenter::removeObserver(const std::weak_ptr<void>& observer,
                                          std::string_view name, const Value& object) {
  if (isEmpty(observer)) return;
  auto filter = ObjectFilter::from(object);
  std::vector<std::shared_ptr<Registration>> removed;
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
    if (!r->hasObserver || !sameOwner(r->observer, observer)) return false;
    // An empty name matches any name and a nil object any filter; otherwise the filters must be
    // sameAs, so removing with object X leaves a registration made with a nil object in place.
    if (!name.empty() && r->name != name) return false;
    if (!filter.any && !r->filter.sameAs(filter)) return false;
    r->removed = true;
    removed.push_back(r);
    return true;
  });
}

void NSNotificationCenter::postNotification(const NSNotificationPtr& notification) {
  if (!notification) return;
  std::vector<std::shared_ptr<Registration>> matching;
  std::vector<std::shared_ptr<Registration>> dead;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Registrations whose observer has died are pruned here, on the next post, not when the
    // observer dies.
    std::erase_if(registrations_, [&](const std::shared_ptr<Registration>& r) {
      if (r->hasObserver && r->observer.expired()) {
        r->removed = true;
        dead.push_back(r);
        return true;
      }
      return false;
    });
    for (const auto& r : registrations_) {
      // An empty registered name matches every notification name.
      if (!r->name.empty() && r->name != notification->name()) continue;
      if (!r->filter.matches(notification->object())) continue;
      matching.push_back(r);
    }
  }
  Value argument(std::static_pointer_cast<NSObject>(notification));
  for (const auto& r : matching) {
    // Removed by an earlier handler during this same post.
    if (r->removed) continue;
    std::shared_ptr<void> keep;
    if (r->hasObserver) {
      // The locked pointer keeps the observer alive until its handler returns.
      keep = r->observer.lock();
      if (!keep) continue;  // died during this post; dropped on the next one
    }
    // Blocks receive the notification itself; selectors receive it wrapped once as a Value.
    if (r->block) {
      r->block(notification);
    } else {
      r->selector(argument);
    }
  }
}

void NSNotificationCenter::postNotificationName(std::string_view name, const Value& object,
                                                const Value& userInfo) {
  postNotification(NSNotification::notificationWithName(name, object, userInfo));
}
