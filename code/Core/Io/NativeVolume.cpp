#include "Core/Io/NativeVolume.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Core/Io/NativeStream.h"
#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"
#include "Core/Thread/CriticalSection.h"
#include "Core/Thread/ScopedLock.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.NativeVolume", NativeVolume, IVolume)

namespace
{

constexpr int64_t MaxStreamSize = std::numeric_limits<int32_t>::max();

// One file, whatever path named it.
struct FileKey
{
	dev_t device;
	ino_t inode;

	bool operator<(const FileKey& other) const
	{
		return device != other.device ? device < other.device : inode < other.inode;
	}
};

FileKey keyOf(const struct stat& info)
{
	return FileKey{ info.st_dev, info.st_ino };
}

/*! The files the process holds open, with their handle counts. Never destroyed: a stream may
 * be closed by a static destructor after this table's would have run.
 */
class OpenFiles
{
public:
	static OpenFiles& getInstance()
	{
		static OpenFiles* s_instance = new OpenFiles();
		return *s_instance;
	}

	CriticalSection& getLock() { return m_lock; }

	//! Caller holds the lock.
	bool isOpen(const FileKey& key) const { return m_counts.find(key) != m_counts.end(); }

	//! Caller holds the lock.
	void add(const FileKey& key) { ++m_counts[key]; }

	void release(const FileKey& key)
	{
		ScopedLock lock(m_lock);
		auto it = m_counts.find(key);
		if (it != m_counts.end() && --it->second <= 0)
			m_counts.erase(it);
	}

private:
	CriticalSection m_lock;  // guards m_counts
	std::map<FileKey, int32_t> m_counts;
};

// A native stream that gives its entry in the table of open files back when it closes, and
// writes nothing beyond the last position a stream can address.
class TrackedNativeStream : public NativeStream
{
public:
	TrackedNativeStream(int handle, uint32_t accessMode, const FileKey& key)
	:	NativeStream(handle, accessMode)
	,	m_key(key)
	{
	}

	~TrackedNativeStream() override
	{
		close();
	}

	void close() override
	{
		NativeStream::close();
		if (m_held)
		{
			m_held = false;
			OpenFiles::getInstance().release(m_key);
		}
	}

	int32_t write(const void* block, int32_t count) override
	{
		if (count <= 0)
			return NativeStream::write(block, count);
		const int32_t position = tell();
		if (position < 0)
			return 0;
		const int32_t room = int32_t(MaxStreamSize - position);
		return NativeStream::write(block, std::min(count, room));
	}

private:
	FileKey m_key;
	bool m_held = true;
};

std::string toNative(const std::wstring& text)
{
	return core::wideToNative(text);
}

std::string joinNative(const std::string& directory, const std::string& name)
{
	if (directory.empty())
		return name;
	return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Appends a "/" unless the text is empty or already ends in a separator or a volume's ":".
std::wstring withSeparator(const std::wstring& text)
{
	if (text.empty() || text.back() == L'/' || text.back() == L':')
		return text;
	return text + L"/";
}

// Drive letters name nothing of their own here: they all stand for this tree.
bool isDriveName(const std::wstring& volume)
{
	return volume.size() == 1 && volume[0] >= L'a' && volume[0] <= L'z';
}

bool isWritable(mode_t mode)
{
	return (mode & S_IWUSR) != 0;
}

// Follows a symbolic link; a dangling one is described itself.
bool query(const std::string& path, struct statx& info)
{
	const unsigned int mask = STATX_BASIC_STATS | STATX_BTIME;
	if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &info) == 0)
		return true;
	return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, mask, &info) == 0;
}

DateTime toDateTime(const struct statx_timestamp& time)
{
	return DateTime(uint64_t(time.tv_sec));
}

Ref<File> makeRecord(const std::wstring& recordPath, const std::wstring& name, const struct statx& info)
{
	const bool directory = S_ISDIR(info.stx_mode);

	uint32_t flags = 0;
	if (directory)
		flags |= FileDirectory;
	if (!isWritable(info.stx_mode))
		flags |= FileReadOnly;
	if (!name.empty() && name[0] == L'.' && name != L"." && name != L"..")
		flags |= FileHidden;
	if (flags == 0)
		flags = FileNormal;

	// File systems without birth times: the earlier of the last change and the last write.
	DateTime creation;
	if ((info.stx_mask & STATX_BTIME) != 0)
		creation = toDateTime(info.stx_btime);
	else
		creation = toDateTime(info.stx_ctime.tv_sec < info.stx_mtime.tv_sec ? info.stx_ctime : info.stx_mtime);

	return new File(Path(recordPath), directory ? 0 : uint64_t(info.stx_size), flags, creation,
		toDateTime(info.stx_atime), toDateTime(info.stx_mtime));
}

bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
	if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
		return true;
	if (errno != EINVAL && errno != ENOSYS)
		return false;

	// The file system cannot refuse to replace by itself.
	struct stat info;
	if (::lstat(to.c_str(), &info) == 0)
		return false;
	return ::rename(from.c_str(), to.c_str()) == 0;
}

void closeHandle(int handle)
{
	::close(handle);
}

}

NativeVolume::NativeVolume(const Path& currentDirectory)
:	m_currentDirectory(currentDirectory)
{
}

std::wstring NativeVolume::getDescription()
{
	return std::wstring();
}

Ref<File> NativeVolume::get(const Path& path)
{
	RefArray<File> files;
	if (find(path, files) <= 0)
		return nullptr;
	return files[0];
}

int32_t NativeVolume::find(const Path& mask, RefArray<File>& files)
{
	const std::wstring pattern = mask.getFileName();
	if (pattern.empty())
		return int32_t(files.size());

	const std::wstring prefix = withSeparator(mask.getPathOnly());
	const std::string systemPath = toNative(getSystemPath(mask));

	if (pattern.find_first_of(L"*?") == std::wstring::npos)
	{
		struct statx info;
		if (query(systemPath, info))
			files.push_back(makeRecord(prefix + pattern, pattern, info));
		return int32_t(files.size());
	}

	const size_t slash = systemPath.rfind('/');
	const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : systemPath.substr(0, slash);

	DIR* listing = ::opendir(directory.c_str());
	if (!listing)
		return int32_t(files.size());
	std::vector<std::string> names;
	while (const dirent* entry = ::readdir(listing))
		names.push_back(entry->d_name);
	::closedir(listing);

	// The system lists in no particular order; callers get the same order every time.
	std::sort(names.begin(), names.end());

	for (const std::string& name : names)
	{
		const std::wstring wideName = core::nativeToWide(name);
		if (!detail::matchFileMask(pattern, wideName))
			continue;
		struct statx info;
		if (query(joinNative(directory, name), info))
			files.push_back(makeRecord(prefix + wideName, wideName, info));
	}
	return int32_t(files.size());
}

bool NativeVolume::modify(const Path& path, uint32_t flags)
{
	const std::string systemPath = toNative(getSystemPath(path));
	struct stat info;
	if (::stat(systemPath.c_str(), &info) != 0)
		return false;

	const mode_t mode = info.st_mode & 07777;
	const mode_t wanted = (flags & FileReadOnly) != 0 ? mode_t(mode & ~mode_t(0222)) : mode_t(mode | S_IWUSR);
	return wanted == mode || ::chmod(systemPath.c_str(), wanted) == 0;
}

Ref<IStream> NativeVolume::open(const Path& path, uint32_t mode)
{
	const bool read = (mode & OpenRead) != 0;
	const bool write = (mode & (OpenWrite | OpenKeep)) != 0;
	if (!read && !write)
		return nullptr;
	const bool truncate = (mode & (OpenRead | OpenWrite | OpenKeep)) == OpenWrite;

	int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
	if (write)
		flags |= O_CREAT;

	const std::string systemPath = toNative(getSystemPath(path));
	int64_t tooLarge = 0;
	Ref<IStream> stream;
	{
		OpenFiles& openFiles = OpenFiles::getInstance();
		ScopedLock lock(openFiles.getLock());

		struct stat info;
		const bool existed = ::stat(systemPath.c_str(), &info) == 0;

		int handle;
		do
			handle = ::open(systemPath.c_str(), flags, 0666);
		while (handle < 0 && errno == EINTR);
		if (handle < 0)
			return nullptr;

		if (::fstat(handle, &info) != 0 || S_ISDIR(info.st_mode))
		{
			closeHandle(handle);
			return nullptr;
		}

		const FileKey key = keyOf(info);
		const bool regular = S_ISREG(info.st_mode);
		// Nothing is truncated or written before these tests pass.
		if (write && (openFiles.isOpen(key) || (existed && regular && !isWritable(info.st_mode))))
		{
			closeHandle(handle);
			return nullptr;
		}

		if (regular && truncate)
		{
			if (::ftruncate(handle, 0) != 0)
			{
				closeHandle(handle);
				return nullptr;
			}
		}
		else if (regular && info.st_size > MaxStreamSize)
		{
			closeHandle(handle);
			tooLarge = int64_t(info.st_size);
		}

		if (!tooLarge)
		{
			openFiles.add(key);
			stream = new TrackedNativeStream(handle, mode, key);
		}
	}

	if (tooLarge)
		log::error << L"Opening \"" << path.getPathName() << L"\" failed; its " << tooLarge
			<< L" bytes are more than a stream can address (" << int32_t(MaxStreamSize) << L")" << Endl;
	return stream;
}

bool NativeVolume::exist(const Path& path)
{
	struct stat info;
	return ::lstat(toNative(getSystemPath(path)).c_str(), &info) == 0;
}

bool NativeVolume::remove(const Path& path)
{
	const std::string systemPath = toNative(getSystemPath(path));
	struct stat info;
	if (::lstat(systemPath.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
		return false;
	// A read-only file is not deleted, as the flag promises.
	if (S_ISREG(info.st_mode) && !isWritable(info.st_mode))
		return false;
	return ::unlink(systemPath.c_str()) == 0;
}

bool NativeVolume::makeDirectory(const Path& path)
{
	const std::string systemPath = toNative(getSystemPath(path));
	if (::mkdir(systemPath.c_str(), 0777) == 0)
		return true;
	if (errno != EEXIST)
		return false;
	// Only an existing directory counts, not a file of that name.
	struct stat info;
	return ::stat(systemPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool NativeVolume::removeDirectory(const Path& path)
{
	return ::rmdir(toNative(getSystemPath(path)).c_str()) == 0;
}

bool NativeVolume::renameDirectory(const Path& path, const std::wstring& newName)
{
	// A path without directory part is renamed where it is, not moved to the root.
	const Path renamed(withSeparator(path.getPathOnly()) + newName);
	return renameWithoutReplacing(toNative(getSystemPath(path)), toNative(getSystemPath(renamed)));
}

bool NativeVolume::setCurrentDirectory(const Path& path)
{
	if (path.isRelative())
	{
		m_currentDirectory = m_currentDirectory + Path(path.getPathNameNoVolume());
		return true;
	}
	if (path.hasVolume() && !isDriveName(path.getVolume()))
		return false;
	m_currentDirectory = Path(path.getPathNameNoVolume());
	return true;
}

Path NativeVolume::getCurrentDirectory() const
{
	return m_currentDirectory;
}

std::wstring NativeVolume::getSystemPath(const Path& path) const
{
	const std::wstring name = path.getPathNameNoVolume();
	if (!path.isRelative())
		return name;
	const std::wstring base = m_currentDirectory.getPathNameNoVolume();
	if (name.empty())
		return base;
	if (base.empty())
		return name;
	return base.back() == L'/' ? base + name : base + L"/" + name;
}

bool NativeVolume::move(const Path& destination, const Path& source)
{
	const std::string from = toNative(getSystemPath(source));
	const std::string to = toNative(getSystemPath(destination));

	OpenFiles& openFiles = OpenFiles::getInstance();
	ScopedLock lock(openFiles.getLock());

	// Links and anything but plain files take the copying way, which treats them as their targets.
	struct stat sourceInfo;
	if (::lstat(from.c_str(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode) || !isWritable(sourceInfo.st_mode))
		return false;

	struct stat destinationInfo;
	if (::lstat(to.c_str(), &destinationInfo) == 0)
	{
		if (!S_ISREG(destinationInfo.st_mode) || !isWritable(destinationInfo.st_mode))
			return false;
		const FileKey key = keyOf(destinationInfo);
		if (openFiles.isOpen(key) || (!(keyOf(sourceInfo) < key) && !(key < keyOf(sourceInfo))))
			return false;
	}

	return ::rename(from.c_str(), to.c_str()) == 0;
}

namespace detail
{

bool matchFileMask(const std::wstring& mask, const std::wstring& name)
{
	// One character of the name; a surrogate pair is one.
	auto characterLength = [&](size_t at) -> size_t {
		if (at + 1 < name.size() && name[at] >= 0xd800 && name[at] <= 0xdbff && name[at + 1] >= 0xdc00 && name[at + 1] <= 0xdfff)
			return 2;
		return 1;
	};

	size_t m = 0;
	size_t n = 0;
	size_t starMask = std::wstring::npos;
	size_t starName = 0;
	while (n < name.size())
	{
		if (m < mask.size() && mask[m] == L'*')
		{
			starMask = m++;
			starName = n;
		}
		else if (m < mask.size() && mask[m] == L'?')
		{
			++m;
			n += characterLength(n);
		}
		else if (m < mask.size() && mask[m] == name[n])
		{
			++m;
			++n;
		}
		else if (starMask != std::wstring::npos)
		{
			// Let the last star take one more character and try again from there.
			m = starMask + 1;
			starName += characterLength(starName);
			n = starName;
		}
		else
			return false;
	}

	// Left of the mask once the name is used up: stars, and a final ".*" matching nothing.
	size_t rest = m;
	auto skipStars = [&] {
		while (rest < mask.size() && mask[rest] == L'*')
			++rest;
	};
	skipStars();
	if (mask.compare(rest, 2, L".*") == 0)
	{
		rest += 2;
		skipStars();
	}
	return rest == mask.size();
}

}

}
