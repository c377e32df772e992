// How the servers put what they keep on disk so that nothing they answered as kept is lost: a
// line appended counts only once it is wholly on disk, a refused one leaves no torn line behind
// for the next to join, folders are synced after files are renamed in them, and a file that
// does not read is set aside under a name no earlier copy holds.
//
// The servers sync each change they acknowledge (fdatasync): a crash of the process or of the
// machine loses nothing that was answered as kept, at the price of one sync a write.
//
// Thread rule: any thread; a caller appending to one file serialises its appends itself.
#pragma once

#include <filesystem>
#include <string_view>

namespace zept::server {

// Appends the bytes (whole lines) to the file open for appending and syncs them: true once they
// are wholly on disk.  When the disk refuses any of it (full, failing, read-only, a short
// write), the file is cut back to its length before, so that no torn line is left for the next
// to be appended to, and the answer is false.  `torn` is set when even that cut failed and is
// cleared once a later append went through: while it is set, the append starts on a line of its
// own.
bool appendWholly(int fd, std::string_view bytes, bool& torn);

// Syncs an open file's bytes (with `dataOnly`, without what a read of them does not need) to
// disk: false when the disk refused them.  Every sync of the servers goes through it.
bool syncDescriptor(int fd, bool dataOnly);
// A function each sync calls first, with the descriptor it waits for; none by default.  For
// tests that make the disk slow or that see which waits a request makes: set it before the
// servers start and clear it (nullptr) once they have ended.
using DiskWaitHook = void (*)(int fd);
void setDiskWaitHook(DiskWaitHook hook);

// Syncs the file's bytes to disk: false when the disk refused them (they may be lost).
bool syncFile(const std::filesystem::path& file);
// Syncs the folder, so that the files made, renamed or removed in it stay so after a power loss.
void syncFolder(const std::filesystem::path& folder);

// Moves the file aside for a person to look at, as "<file>.damaged", or where an earlier copy
// has that name as "<file>.damaged.1", ".2" ...: a copy set aside earlier is never overwritten.
// With `keepOriginal` the file stays where it is and the copy is set aside beside it.  The name
// it went to; empty when it could not be set aside.
std::filesystem::path setAsideDamaged(const std::filesystem::path& file, bool keepOriginal = false);

}  // namespace zept::server
