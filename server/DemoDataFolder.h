// The folder of the project's own demo data, for the servers' options: naming it does not need
// the reader of the data (DemoData.h) and the JSON library that comes with it.
#pragma once

#include <filesystem>

namespace zept::server {

std::filesystem::path demoDataFolder();

}  // namespace zept::server
