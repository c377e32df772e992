// The temporary files of atomic writes (writeToFile:atomically:): "<name>.tmp-" and six
// letters or digits beside the file written.  A process killed mid-write leaves its temporary
// behind, and nothing else would ever remove it.
#pragma once

#include <cstddef>
#include <string>

// Removes, under `folder` and its subfolders, the temporaries of atomic writes last written
// before `before` (seconds since the epoch): those of an earlier process, which no write of this
// one owns.  The number removed.  It walks the folder: call it away from the main thread.
size_t removeStaleAtomicWriteFiles(const std::string& folder, double before);
