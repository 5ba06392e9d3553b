#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane
{

//! What readRegularFile found at a path.
enum class RegularFileRead
{
	//! The bytes were read.
	Read,
	//! Nothing at the path (or nothing that can be reached).
	Missing,
	//! A folder, pipe, device or socket, or a link to one.
	NotRegular,
	//! A regular file past the bound.
	TooLarge,
	//! A regular file that could not be opened or read.
	Failed
};

/*! Reads the whole file at the path when it is a regular file of at most `maxSize` bytes, as every
 * file a player's folder may hold must be read: whatever else is there (a pipe, a device such as
 * /dev/zero, a folder, or a link to one of them) is refused without opening it, waiting on it or
 * reading a byte. What the path names is examined through a handle that opens nothing, and only a
 * regular file is then opened, through that handle: what is read is what was examined, whatever
 * has been put at the path since. A file that grows while it is read is refused past the bound.
 */
RegularFileRead readRegularFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& outBytes);

/*! What readRegularFile would find at the path, by a look alone (nothing is opened), and the file's
 * size when it is a regular file of at most `maxSize` bytes.
 */
RegularFileRead examineRegularFile(const std::string& path, size_t maxSize, uint64_t& outSize);

//! The reason for a refusal, for a log line: "not a regular file", "larger than 16777216 bytes".
std::wstring describeRefusal(RegularFileRead result, size_t maxSize);

}
