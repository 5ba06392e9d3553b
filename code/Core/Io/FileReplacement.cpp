#include "Core/Io/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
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

bool isFolder(const std::string& path)
{
	struct stat info;
	return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
	m_handle = createNewFile(m_temporaryPath);
	// Why the last name could not be made, for the caller: the look for a folder and the log line set errno too.
	int error = errno;
	// Building a name or the log line can run out of memory; no destructor runs then, so the new file goes here.
	try
	{
		// A folder is never removed or emptied for a new file: the next name is tried instead.
		for (int32_t i = 2; m_handle < 0 && i <= NewFileNames && isFolder(m_temporaryPath); ++i)
		{
			m_temporaryPath = temporaryPath + "-" + std::to_string(i);
			m_handle = createNewFile(m_temporaryPath);
			error = errno;
		}
		if (m_temporaryPath != temporaryPath)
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
	const bool closed = ::close(m_handle) == 0;
	m_handle = -1;
	if (!closed || ::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
	{
		const int error = errno;
		::unlink(m_temporaryPath.c_str());
		errno = error;
		return false;
	}
	return !syncFolder || syncFolderOf(m_path);
}

void FileReplacement::abandon()
{
	if (m_handle < 0)
		return;
	// The caller may still want to say why the step before failed.
	const int error = errno;
	::close(m_handle);
	m_handle = -1;
	::unlink(m_temporaryPath.c_str());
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
			std::filesystem::remove(it->path(), kind);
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
