/*
 * Registers the properties of the extension metadata classes and keeps three identifier-keyed
 * lists of extensions: available, loaded and failed. The available list comes from the loader's
 * own methods whose names start with the load prefix. Each name's suffix is an identifier, and its
 * info comes from the matching info method. Loading calls the load method and files the extension
 * as loaded or failed by the result. The lists live in a per-process-state slot and are built
 * lazily, so they start over with each start of the process's state.
 */
#include "uilib/extensions/ULExtensionLoader.h"

#include <optional>

#include "Foundation/ProcessState.h"

// Exposes each author field under its name, with a getter and a setter.
NS_CLASS_IMPLEMENTATION(ULExtensionAuthor) {
  c.property("name", &ULExtensionAuthor::name, &ULExtensionAuthor::setName);
  c.property("github", &ULExtensionAuthor::github, &ULExtensionAuthor::setGithub);
  c.property("twitter", &ULExtensionAuthor::twitter, &ULExtensionAuthor::setTwitter);
  c.property("website", &ULExtensionAuthor::website, &ULExtensionAuthor::setWebsite);
}

NS_CLASS_IMPLEMENTATION(ULExtensionInfo) {
  // The identifier is registered read-only here; the loader sets it through setIdentifier.
  c.property("identifier", &ULExtensionInfo::identifier);
  c.property("name", &ULExtensionInfo::name, &ULExtensionInfo::setName);
  c.property("description", &ULExtensionInfo::description, &ULExtensionInfo::setDescription);
  c.property("version", &ULExtensionInfo::version, &ULExtensionInfo::setVersion);
  c.property("copyright", &ULExtensionInfo::copyright, &ULExtensionInfo::setCopyright);
  c.property("license", &ULExtensionInfo::license, &ULExtensionInfo::setLicense);
}

NS_CLASS_IMPLEMENTATION(ULExtensionLoader) {}

namespace {

constexpr std::string_view kLoadPrefix = "loadExtensionNamed";
constexpr std::string_view kInfoPrefix = "extensionInfoNamed";

// Each list is optional, so "not yet built" differs from "built and empty".
struct Lists {
  std::optional<ULExtensionLoader::Extensions> available;
  std::optional<ULExtensionLoader::Extensions> loaded;
  std::optional<ULExtensionLoader::Extensions> failed;
};

// Main thread only, as every user of the library.  Loaded again in each start of the process's
// state.
Lists& lists() {
  static ProcessState::Slot<Lists> l;
  return *l;
}

}  // namespace

void ULExtensionLoader::setupStaticData() {
  Lists& l = lists();
  // loadExtension dereferences loaded and failed, so both must exist before any load. That is why
  // it and loadAllExtensions call here first.
  if (!l.loaded) l.loaded.emplace();
  if (!l.failed) l.failed.emplace();
}

ULExtensionLoader::Extensions ULExtensionLoader::availableExtensions() {
  Lists& l = lists();
  if (!l.available) {
    l.available.emplace();
    auto loader = std::make_shared<ULExtensionLoader>();
    // A method named loadExtensionNamedFoo, for example, yields identifier Foo, whose info comes
    // from extensionInfoNamedFoo.
    for (const std::string& selector : classObject().instanceMethodNames(kLoadPrefix)) {
      std::string identifier = selector.substr(kLoadPrefix.size());
      (*l.available)[identifier] = loader->extensionWithID(identifier);
    }
  }
  // Built once per start of the process's state; methods that appear later are not seen until the
  // next start.
  return *l.available;
}

ULExtensionLoader::Extensions ULExtensionLoader::loadedExtensions() {
  // Returns a copy, which is empty before any load has set the lists up.
  return lists().loaded.value_or(Extensions());
}

ULExtensionLoader::Extensions ULExtensionLoader::failedExtensions() {
  return lists().failed.value_or(Extensions());
}

void ULExtensionLoader::loadAllExtensions() {
  setupStaticData();
  Extensions available = availableExtensions();
  if (available.empty()) return;
  auto loader = std::make_shared<ULExtensionLoader>();
  for (auto& [identifier, extension] : available) loader->loadExtension(extension);
}

Value ULExtensionLoader::callExtensionID(std::string_view identifier, std::string_view prefix) {
  std::string selector = std::string(prefix) + std::string(identifier);
  // A missing method yields an empty Value. loadExtension counts that as a failure, and
  // extensionWithID replaces it with blank info.
  if (!respondsToSelector(selector)) return {};
  return performSelector(selector);
}

std::shared_ptr<ULExtensionInfo> ULExtensionLoader::extensionWithID(std::string_view identifier) {
  auto info = callExtensionID(identifier, kInfoPrefix).object<ULExtensionInfo>();
  // Without an info method the extension still gets a blank info, so every available identifier
  // has an entry.
  if (!info) info = std::make_shared<ULExtensionInfo>();
  info->setIdentifier(std::string(identifier));
  return info;
}

bool ULExtensionLoader::loadExtension(const std::shared_ptr<ULExtensionInfo>& extension) {
  if (!extension) return false;
  setupStaticData();
  Value loaded = callExtensionID(extension->identifier(), kLoadPrefix);
  // Any load result other than nil or null counts as success.
  bool ok = !loaded.isNil() && !loaded.isNull();
  Lists& l = lists();
  (ok ? *l.loaded : *l.failed)[extension->identifier()] = extension;
  return ok;
}
