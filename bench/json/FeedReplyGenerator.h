// Makes a large status-list reply of the content server, as the JSON benchmarks read it: a
// page of statuses with Chinese text, users, reposts, pictures and cursors, and numbers in every
// form JSON writes them (negative ones, fractions, exponents of either sign beyond a double's
// exact powers of ten), so that a reading that gets any of them wrong shows.  The text depends
// only on the arguments, so runs on different machines read the same bytes.
#pragma once

#include <cstdint>
#include <string>

std::string makeFeedReply(int statuses, uint32_t seed = 20131207);
