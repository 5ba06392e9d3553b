#include "Core/Io/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane
{
namespace
{

RegularFileRead examine(const struct stat& info, size_t maxSize)
{
	if (!S_ISREG(info.st_mode))
		return RegularFileRead::NotRegular;
	if (info.st_size < 0 || uint64_t(info.st_size) > uint64_t(maxSize))
		return RegularFileRead::TooLarge;
	return RegularFileRead::Read;
}

int openRetrying(const char* path, int flags)
{
	int handle;
	do
		handle = ::open(path, flags);
	while (handle < 0 && errno == EINTR);
	return handle;
}

/*! Opens for reading the regular file that the path handle `found` names and that was examined as
 * `examined`; -1 when it cannot be opened.
 */
int openExamined(int found, const std::string& path, const struct stat& examined)
{
	// Through the handle: the file examined is opened, never what has been put at the path since.
	const int handle = openRetrying(("/proc/self/fd/" + std::to_string(found)).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
	if (handle >= 0 || errno != ENOENT)
		return handle;
	// Without /proc the path is opened again and must still hold the file examined. A device put there
	// in between is refused, but only once opened; without blocking, so a pipe put there answers at once.
	const int again = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	struct stat info;
	if (again >= 0 && (::fstat(again, &info) != 0 || info.st_dev != examined.st_dev || info.st_ino != examined.st_ino))
	{
		::close(again);
		return -1;
	}
	return again;
}

}

RegularFileRead examineRegularFile(const std::string& path, size_t maxSize, uint64_t& outSize)
{
	outSize = 0;
	struct stat info;
	if (::stat(path.c_str(), &info) != 0)
		return errno == ENOENT || errno == ENOTDIR ? RegularFileRead::Missing : RegularFileRead::Failed;
	const RegularFileRead found = examine(info, maxSize);
	if (found == RegularFileRead::Read)
		outSize = uint64_t(info.st_size);
	return found;
}

RegularFileRead readRegularFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& outBytes)
{
	outBytes.clear();

	// A path handle opens nothing: no device's driver is called, no pipe is joined.
	const int found = openRetrying(path.c_str(), O_PATH | O_CLOEXEC);
	if (found < 0)
		return errno == ENOENT || errno == ENOTDIR ? RegularFileRead::Missing : RegularFileRead::Failed;
	struct stat info;
	RegularFileRead result = ::fstat(found, &info) == 0 ? examine(info, maxSize) : RegularFileRead::Failed;
	const int handle = result == RegularFileRead::Read ? openExamined(found, path, info) : -1;
	::close(found);
	if (result != RegularFileRead::Read)
		return result;
	if (handle < 0)
		return RegularFileRead::Failed;

	outBytes.resize(size_t(info.st_size));
	size_t got = 0;
	for (;;)
	{
		// One byte past the bound tells a file that grew since it was examined.
		if (got == outBytes.size())
			outBytes.resize(std::min(maxSize + 1, got + 4096));
		const ssize_t count = ::read(handle, outBytes.data() + got, outBytes.size() - got);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0)
			result = RegularFileRead::Failed;
		if (count <= 0)
			break;
		got += size_t(count);
		if (got > maxSize)
		{
			result = RegularFileRead::TooLarge;
			break;
		}
	}
	outBytes.resize(result == RegularFileRead::Read ? got : 0);
	::close(handle);
	return result;
}

std::wstring describeRefusal(RegularFileRead result, size_t maxSize)
{
	switch (result)
	{
	case RegularFileRead::Read:
		return L"read";
	case RegularFileRead::Missing:
		return L"missing";
	case RegularFileRead::NotRegular:
		return L"not a regular file";
	case RegularFileRead::TooLarge:
		return L"larger than " + std::to_wstring(maxSize) + L" bytes";
	case RegularFileRead::Failed:
		break;
	}
	return L"unable to read it";
}

}
