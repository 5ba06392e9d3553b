#include "Core/Io/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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

	// Looked at before it is opened: opening some devices does something by itself.
	uint64_t examinedSize = 0;
	if (const RegularFileRead found = examineRegularFile(path, maxSize, examinedSize); found != RegularFileRead::Read)
		return found;

	// Without blocking: a pipe put there since the look above answers at once, and the descriptor tells what was opened.
	int handle;
	do
		handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	while (handle < 0 && errno == EINTR);
	if (handle < 0)
		return errno == ENOENT ? RegularFileRead::Missing : RegularFileRead::Failed;

	struct stat info;
	RegularFileRead result = ::fstat(handle, &info) == 0 ? examine(info, maxSize) : RegularFileRead::Failed;
	if (result == RegularFileRead::Read)
	{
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
	}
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
