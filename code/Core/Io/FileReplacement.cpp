#include "Core/Io/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"

namespace korvane
{
namespace
{

// Names tried for a new file: the one given and, while folders stand at them, "-2" to "-16" after it.
constexpr int32_t NewFileNames = 16;

constinit ScopeCounter s_storesUnderway;

// Guards the names already said on the log.
std::mutex s_reportedLock;
std::set<std::string> s_reported;

//! Once per new file's name: the same folder found again at the next store is no news.
void reportFolderAt(const std::string& path, const std::string& firstName, const std::string& name, bool made)
{
	{
		std::lock_guard<std::mutex> lock(s_reportedLock);
		if (!s_reported.insert(name).second)
			return;
	}
	const std::wstring target = core::nativeToWide(path);
	if (made)
		log::warning << L"Writing \"" << target << L"\"; a folder stands at \"" << core::nativeToWide(firstName)
			<< L"\" and is left alone, the new file is \"" << core::nativeToWide(name) << L"\"" << Endl;
	else
		log::error << L"Writing \"" << target << L"\" failed; a folder stands at \"" << core::nativeToWide(firstName)
			<< L"\" and no other name for the new file could be made, the last tried \"" << core::nativeToWide(name) << L"\"" << Endl;
}

//! What stands at a new file's name once what a process that ended left there is gone.
enum class NameState
{
	Free,
	//! A folder, left alone with what it holds.
	Folder,
	//! The new file of another writer, which holds it while it writes.
	Written,
	//! What stands there cannot be removed (errno says why).
	Failed
};

bool sameFile(const struct stat& a, const struct stat& b)
{
	return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/*! Removes what stands at a new file's name unless it is a folder or a file a writer still holds
 * (every new file is locked by its writer until it has taken the target's name or is removed): a
 * link, anything that is not a file, a file left by a process that ended. Never follows a link.
 * Allocates nothing, so that a constructor that cannot clean up after a throw may call it.
 */
NameState clearName(const char* path)
{
	struct stat info;
	if (::lstat(path, &info) != 0)
		return errno == ENOENT ? NameState::Free : NameState::Failed;
	if (S_ISDIR(info.st_mode))
		return NameState::Folder;
	if (S_ISREG(info.st_mode))
	{
		const int handle = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (handle >= 0)
		{
			int result;
			while ((result = ::flock(handle, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
				;
			if (result != 0)
			{
				::close(handle);
				return NameState::Written;
			}
			// Removed while locked, and only while the name still leads to the file locked: no writer
			// can have made its own there meanwhile. One that came in between is left to the make.
			struct stat locked;
			struct stat named;
			if (::fstat(handle, &locked) != 0 || ::lstat(path, &named) != 0 || !sameFile(locked, named))
			{
				::close(handle);
				return NameState::Free;
			}
			const bool removed = ::unlink(path) == 0 || errno == ENOENT;
			const int error = errno;
			::close(handle);
			errno = error;
			return removed ? NameState::Free : NameState::Failed;
		}
	}
	// A link, a pipe or a socket, or a file this user may not open: unlinking never follows a link.
	return ::unlink(path) == 0 || errno == ENOENT ? NameState::Free : NameState::Failed;
}

/*! Makes a new file at the name, locked from the first moment it holds bytes: the handle, or -1 with
 * the name's state (a folder or another writer's file there), or Failed with errno.
 */
int makeNewFile(const char* path, NameState& outState)
{
	for (int32_t attempt = 0; attempt < NewFileNames; ++attempt)
	{
		outState = clearName(path);
		if (outState != NameState::Free)
			return -1;
		int handle;
		do
			handle = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
		while (handle < 0 && errno == EINTR);
		if (handle < 0 && errno != EEXIST)
		{
			outState = NameState::Failed;
			return -1;
		}
		if (handle < 0)
			continue;
		// Another process cleaning the folder may have found the file in the moment before the lock,
		// empty and free, and removed it: then it is made again.
		struct stat made;
		struct stat named;
		if (::flock(handle, LOCK_EX | LOCK_NB) == 0 && ::fstat(handle, &made) == 0 && ::lstat(path, &named) == 0 && sameFile(made, named))
			return handle;
		::close(handle);
	}
	outState = NameState::Failed;
	errno = EEXIST;
	return -1;
}

bool syncFolderOf(const std::string& path)
{
	const size_t slash = path.rfind('/');
	const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
	const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (handle < 0)
		return false;
	const bool synced = ::fsync(handle) == 0;
	return ::close(handle) == 0 && synced;
}

}

FileReplacement::FileReplacement(const std::string& path, const std::string& temporaryPath)
	: m_underway(s_storesUnderway)
	, m_path(path)
	, m_temporaryPath(temporaryPath)
{
	NameState state;
	m_handle = makeNewFile(m_temporaryPath.c_str(), state);
	const bool folderAtFirst = state == NameState::Folder;
	// Why the last name could not be made, for the caller: the log line sets errno too.
	int error = errno;
	// Building a name or the log line can run out of memory; no destructor runs then, so the new file goes here.
	try
	{
		// A folder is never removed or emptied for a new file, nor is the new file another writer
		// still writes taken over: the next name is tried instead.
		for (int32_t i = 2; m_handle < 0 && state != NameState::Failed && i <= NewFileNames; ++i)
		{
			m_temporaryPath = temporaryPath + "-" + std::to_string(i);
			m_handle = makeNewFile(m_temporaryPath.c_str(), state);
			error = state == NameState::Failed ? errno : EEXIST;
		}
		if (folderAtFirst)
			reportFolderAt(path, temporaryPath, m_temporaryPath, m_handle >= 0);
	}
	catch (...)
	{
		abandon();
		throw;
	}
	if (m_handle < 0)
		errno = error;
}

FileReplacement::~FileReplacement()
{
	abandon();
}

bool FileReplacement::write(const void* data, size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	while (valid() && size > 0)
	{
		const ssize_t count = ::write(m_handle, bytes, size);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			abandon();
		else
		{
			bytes += count;
			size -= size_t(count);
		}
	}
	return valid();
}

bool FileReplacement::flush()
{
	if (valid() && ::fsync(m_handle) != 0)
		abandon();
	return valid();
}

bool FileReplacement::commit(bool syncFolder)
{
	if (!valid())
		return false;
	// The lock goes with the file's last descriptor: a copy keeps it until the new file has the
	// target's name, so that no other writer takes it for one left behind and removes it in between.
	const int locked = ::fcntl(m_handle, F_DUPFD_CLOEXEC, 0);
	if (locked < 0)
	{
		abandon();
		return false;
	}
	const bool closed = ::close(m_handle) == 0;
	m_handle = -1;
	if (!closed || ::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
	{
		const int error = errno;
		::unlink(m_temporaryPath.c_str());
		::close(locked);
		errno = error;
		return false;
	}
	::close(locked);
	return !syncFolder || syncFolderOf(m_path);
}

void FileReplacement::abandon()
{
	if (m_handle < 0)
		return;
	// The caller may still want to say why the step before failed.
	const int error = errno;
	// Removed while still locked: no other writer has made its own file at the name meanwhile.
	::unlink(m_temporaryPath.c_str());
	::close(m_handle);
	m_handle = -1;
	errno = error;
}

ScopeCounter& storeScopes()
{
	return s_storesUnderway;
}

int32_t storesUnderway()
{
	return s_storesUnderway.count();
}

int createNewFile(const std::string& path)
{
	// Unlinking never follows a link; what is made next is new, so nothing planted there is written through.
	if (::unlink(path.c_str()) != 0 && errno != ENOENT)
		return -1;
	int handle;
	do
		handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
	while (handle < 0 && errno == EINTR);
	return handle;
}

bool isNewFileName(const std::string& name, const std::string& newFileName)
{
	if (name.compare(0, newFileName.size(), newFileName) != 0)
		return false;
	if (name.size() == newFileName.size())
		return true;
	for (int32_t i = 2; i <= NewFileNames; ++i)
	{
		if (name.compare(newFileName.size(), std::string::npos, "-" + std::to_string(i)) == 0)
			return true;
	}
	return false;
}

void removeUnfinishedWrites(const std::string& folder, const std::function<bool(const std::string& name)>& unfinished)
{
	std::error_code error;
	for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
	{
		std::error_code kind;
		if (unfinished(it->path().filename().string()) && (it->is_symlink(kind) || it->is_regular_file(kind)))
			clearName(it->path().c_str());
	}
}

void removeUnfinishedReplacements(const std::string& file)
{
	const std::filesystem::path path(file);
	const std::string newFile = path.filename().string() + ".new";
	removeUnfinishedWrites(path.has_parent_path() ? path.parent_path().string() : std::string("."), [&](const std::string& name) { return isNewFileName(name, newFile); });
}

bool replaceFile(const std::string& path, const void* data, size_t size)
{
	FileReplacement replacement(path, path + ".new");
	return replacement.write(data, size) && replacement.flush() && replacement.commit(true);
}

}
