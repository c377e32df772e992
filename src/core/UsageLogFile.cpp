#include "core/UsageLogFile.h"

#include "Foundation/ProcessState.h"

namespace {

// Installed for this start of the process's state.
std::shared_ptr<UsageLogFile>& slot() {
  static ProcessState::Slot<std::shared_ptr<UsageLogFile>> file;
  return *file;
}

}  // namespace

std::shared_ptr<UsageLogFile> UsageLogFile::current() {
  return slot();
}

void UsageLogFile::setCurrent(std::shared_ptr<UsageLogFile> file) {
  slot() = std::move(file);
}
