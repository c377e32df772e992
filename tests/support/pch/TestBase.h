// Precompiled once for every test program: GoogleTest and the standard and Foundation headers
// nearly every test reads.  Nothing here may depend on a macro a test program defines for
// itself (ZEPT_GOLDEN_DIR and the like).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// The test servers' and their clients' headers, which the heaviest test batches read.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/Value.h"
#include "support/MainLoop.h"
