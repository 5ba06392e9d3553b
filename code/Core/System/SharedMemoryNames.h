#pragma once

#include <cstdint>
#include <string>

namespace korvane::detail
{

//! FNV-1a over the text's UTF-16 units, low byte first; the same text gives the same value in every process.
uint64_t hashName(const std::wstring& name, uint64_t seed = 0xcbf29ce484222325ull);

//! The 16 lower-case hexadecimal digits of the value.
std::string hexOf(uint64_t value);

//! Where machine-wide lock files live: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::string lockFolder();

/*! Opens (making it when missing) the lock file and takes the lock on it, waiting. A lock file
 * that its last user unlinked between our open and our lock is not the one others find by name:
 * then it is opened again. The descriptor, or -1.
 */
int openLockedFile(const std::string& path, int operation);

}
