/*
 * Carries out file and folder operations below one root by system calls relative to open folder
 * handles, not by whole paths. openParent turns a path into a handle of the holding folder, the
 * entry's name and a folder key; the operations then act on that handle and name. Successful
 * changes put the key into a set shared by threads under a mutex, which syncChanged empties and
 * brings to the disk. When the constructor cannot open the root, the handle stays -1 and
 * openParent refuses every path.
 */
#include "Database/Local/RootFolder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "Core/Io/AccessMode.h"
#include "Core/Io/FileSystem.h"
#include "Core/Io/NativeStream.h"
#include "Core/Io/NativeVolume.h"
#include "Core/System/NativeString.h"

namespace korvane::db
{
namespace
{

// Beside a file while its new content is written, as getReplacementPath names it.
const char* const c_newSuffix = ".new~";

// Opens a single path part below an open folder, again when a signal interrupts it. Without
// `follow`, a link in that place makes the call fail instead of leading on.
int openFolderAt(int folder, const std::string& name, bool follow)
{
	int handle;
	do
		handle = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
	while (handle < 0 && errno == EINTR);
	return handle;
}

bool isLink(int folder, const std::string& name)
{
	struct stat info;
	return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

//! A plain file anyone may write, or nothing at all: what may be replaced or moved.
bool isReplaceable(int folder, const std::string& name)
{
	struct stat info;
	// Only a missing entry counts as free; any other failure to look refuses the change.
	if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
		return errno == ENOENT;
	return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0;
}

// Owns a descriptor and closes it on every way out of a method. A negative value is allowed and
// means nothing is open; copying is barred because two owners would close the same number twice.
class Handle
{
public:
	explicit Handle(int handle) : m_handle(handle) {}
	~Handle() { if (m_handle >= 0) ::close(m_handle); }
	Handle(const Handle&) = delete;
	Handle& operator=(const Handle&) = delete;
	int get() const { return m_handle; }

private:
	int m_handle;
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.RootFolder", RootFolder, Object)

RootFolder::RootFolder(const Path& rootPath)
:	m_rootText(rootPath.getPathName())
{
	const Ref<IVolume> volume = FileSystem::getInstance().getVolume(rootPath);
	const NativeVolume* nativeVolume = checkedCast<NativeVolume>(volume.ptr());
	if (!nativeVolume)
		return;
	// Given no buffer, realpath allocates the result itself, hence the free below.
	char* real = ::realpath(core::wideToNative(nativeVolume->getSystemPath(rootPath)).c_str(), nullptr);
	if (!real)
		return;
	m_resolvedRoot = real;
	std::free(real);
	m_handle = ::open(m_resolvedRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

RootFolder::~RootFolder()
{
	if (m_handle >= 0)
		::close(m_handle);
}

Ref<IStream> RootFolder::openRead(const Path& filePath)
{
	std::string name, folderKey;
	Handle folder(openParent(filePath, name, folderKey));
	if (folder.get() < 0)
		return nullptr;

	int handle = ::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	// The open refuses a link as the last part with ELOOP; isLink confirms it before the open that
	// follows links.
	if (handle < 0 && errno == ELOOP && isLink(folder.get(), name))
	{
		// A link is read only where it leads inside.
		handle = ::openat(folder.get(), name.c_str(), O_RDONLY | O_CLOEXEC);
		if (handle >= 0 && !isInside(handle))
		{
			::close(handle);
			handle = -1;
		}
	}
	// The type is asked of the opened handle, so it holds for the very file that will be read;
	// folders and devices are refused.
	struct stat info;
	if (handle >= 0 && (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)))
	{
		::close(handle);
		handle = -1;
	}
	return handle >= 0 ? new NativeStream(handle, OpenRead) : nullptr;
}

RootFolder::Entry RootFolder::lookup(const Path& filePath)
{
	std::string name, folderKey;
	Handle folder(openParent(filePath, name, folderKey));
	// Relies on the errno openParent leaves: ENOENT alone means missing, while a refused path must
	// not pass for a free one.
	if (folder.get() < 0)
		return errno == ENOENT ? Entry::Missing : Entry::Unreachable;
	struct stat info;
	if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
		return Entry::Present;
	return errno == ENOENT ? Entry::Missing : Entry::Unreachable;
}

bool RootFolder::isReadOnly(const Path& filePath)
{
	std::string name, folderKey;
	Handle folder(openParent(filePath, name, folderKey));
	struct stat info;
	// A failure to reach or look at the entry also answers false.
	return folder.get() >= 0 && ::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && (info.st_mode & S_IWUSR) == 0;
}

bool RootFolder::replace(const Path& filePath, const std::function<bool(IStream* stream)>& write)
{
	std::string name, folderKey;
	Handle folder(openParent(filePath, name, folderKey));
	if (folder.get() < 0 || !isReplaceable(folder.get(), name))
		return false;

	// One left by a process that died writing it goes; a link in its place is not followed.
	const std::string newName = name + c_newSuffix;
	// Finding nothing to delete is the usual case and no failure.
	if (::unlinkat(folder.get(), newName.c_str(), 0) != 0 && errno != ENOENT)
		return false;
	// O_EXCL makes the open fail if the name has come back since the unlink, so the handle always
	// belongs to a file made here.
	const int handle = ::openat(folder.get(), newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
	if (handle < 0)
		return false;

	Ref<IStream> stream = new NativeStream(handle, OpenWrite);
	bool written = write(stream);
	// On the disk before its name is: a power cut never leaves the file named but empty.
	written = written && ::fsync(handle) == 0;
	stream->close();
	// The rename swaps the content in one step: a reader opening the name gets the old file or the
	// whole new one. On failure the old file stays as it was and the new one is deleted.
	if (written && ::renameat(folder.get(), newName.c_str(), folder.get(), name.c_str()) == 0)
	{
		noteChanged(folderKey);
		return true;
	}
	::unlinkat(folder.get(), newName.c_str(), 0);
	return false;
}

bool RootFolder::copy(const Path& destination, const Path& source, bool overwrite)
{
	if (!overwrite && exists(destination))
		return false;
	Ref<IStream> from = openRead(source);
	if (!from)
		return false;
	const bool result = replace(destination, [&](IStream* stream) {
		uint8_t buffer[65536];
		for (int32_t got; (got = from->read(buffer, sizeof(buffer))) > 0;)
		{
			// A short write makes replace drop the new file, so the destination keeps its old
			// content.
			if (stream->write(buffer, got) != got)
				return false;
		}
		return true;
	});
	from->close();
	return result;
}

bool RootFolder::move(const Path& destination, const Path& source)
{
	std::string sourceName, sourceKey, destinationName, destinationKey;
	Handle sourceFolder(openParent(source, sourceName, sourceKey));
	Handle destinationFolder(openParent(destination, destinationName, destinationKey));
	if (sourceFolder.get() < 0 || destinationFolder.get() < 0 || !isReplaceable(destinationFolder.get(), destinationName))
		return false;
	struct stat info;
	if (::fstatat(sourceFolder.get(), sourceName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0)
		return false;
	if (::renameat(sourceFolder.get(), sourceName.c_str(), destinationFolder.get(), destinationName.c_str()) != 0)
		return false;
	// A rename changes the entries of both folders; when they are the same, the set keeps one key.
	noteChanged(sourceKey);
	noteChanged(destinationKey);
	return true;
}

bool RootFolder::remove(const Path& filePath)
{
	return changeEntry(filePath, [](int folder, const std::string& name) {
		struct stat info;
		if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
			return false;
		// A read-only file is not deleted, as the flag promises.
		if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
			return false;
		return ::unlinkat(folder, name.c_str(), 0) == 0;
	});
}

bool RootFolder::makeFolder(const Path& folderPath)
{
	return changeEntry(folderPath, [](int folder, const std::string& name) { return ::mkdirat(folder, name.c_str(), 0777) == 0; });
}

bool RootFolder::renameFolder(const Path& folderPath, const std::string& newName)
{
	// With a slash the name could lead into another folder, but only this one is noted as changed.
	if (newName.empty() || newName.find('/') != std::string::npos)
		return false;
	return changeEntry(folderPath, [&](int folder, const std::string& name) {
		struct stat info;
		// RENAME_NOREPLACE checks for the new name and renames in one step; a plain rename would
		// replace an empty folder of that name.
		return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)
			&& ::renameat2(folder, name.c_str(), folder, newName.c_str(), RENAME_NOREPLACE) == 0;
	});
}

bool RootFolder::removeFolder(const Path& folderPath)
{
	return changeEntry(folderPath, [](int folder, const std::string& name) { return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0; });
}

bool RootFolder::changeEntry(const Path& entryPath, const std::function<bool(int folder, const std::string& name)>& change)
{
	std::string name, folderKey;
	Handle folder(openParent(entryPath, name, folderKey));
	if (folder.get() < 0 || !change(folder.get(), name))
		return false;
	noteChanged(folderKey);
	return true;
}

Ref<IStream> RootFolder::createNew(const Path& filePath)
{
	std::string name, folderKey;
	Handle folder(openParent(filePath, name, folderKey));
	if (folder.get() < 0)
		return nullptr;
	struct stat info;
	if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && (S_ISDIR(info.st_mode) || ::unlinkat(folder.get(), name.c_str(), 0) != 0))
		return nullptr;

	const int handle = ::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
	if (handle < 0)
		return nullptr;
	// Noted before the check below, since the folder has a new entry even when the file is then
	// refused.
	noteChanged(folderKey);
	// Linked elsewhere the moment it was made: what is written would show there too.
	if (::fstat(handle, &info) != 0 || info.st_nlink != 1)
	{
		::close(handle);
		return nullptr;
	}
	return new NativeStream(handle, OpenWrite);
}

bool RootFolder::syncChanged()
{
	std::set<std::string> changed;
	{
		// The set is taken out under the lock and synced without it, so other threads can note
		// changes during the slow fsync calls; those wait for the next call.
		std::lock_guard<std::mutex> lock(m_changedLock);
		changed.swap(m_changed);
	}
	bool result = true;
	for (const std::string& folderKey : changed)
	{
		std::string name, key;
		// openParent opens the folder above the last part, so a dummy last part makes it open the
		// noted folder itself. With root "/db", the key "/a/b" gives "/db/a/b/-" and opens b; the
		// empty key gives "/db/-" and opens the root.
		Handle folder(openParent(Path(m_rootText + core::nativeToWide(folderKey) + L"/-"), name, key));
		if (folder.get() < 0 || ::fsync(folder.get()) != 0)
			result = false;
	}
	return result;
}

int RootFolder::openParent(const Path& filePath, std::string& outName, std::string& outFolder)
{
	const std::wstring text = filePath.getPathName();
	// Set before the text is checked, so that a leftover ENOENT does not make lookup report a
	// refused path as missing.
	errno = EXDEV;
	// The character after the root's text must be a slash: with root "/db", "/dbx/a" is refused
	// although it begins alike.
	if (m_handle < 0 || text.size() <= m_rootText.size() + 1 || text.compare(0, m_rootText.size(), m_rootText) != 0 || text[m_rootText.size()] != L'/')
		return -1;

	std::vector<std::string> parts;
	const std::string relative = core::wideToNative(text.substr(m_rootText.size() + 1));
	// Running up to and including the size catches a trailing slash: "a/" gives "a" and then an
	// empty part, which is refused.
	for (size_t start = 0; start <= relative.size();)
	{
		size_t end = relative.find('/', start);
		if (end == std::string::npos)
			end = relative.size();
		const std::string part = relative.substr(start, end - start);
		if (part.empty() || part == "." || part == "..")
		{
			errno = EXDEV;
			return -1;
		}
		parts.push_back(part);
		start = end + 1;
	}

	// The walk closes each folder it leaves, so it starts on a duplicate and the root's own handle
	// stays open.
	int folder = ::fcntl(m_handle, F_DUPFD_CLOEXEC, 0);
	outFolder.clear();
	for (size_t i = 0; folder >= 0 && i + 1 < parts.size(); ++i)
	{
		int next = openFolderAt(folder, parts[i], false);
		// A plain file in the folder's place can give ENOTDIR too, so isLink tells the two apart.
		if (next < 0 && (errno == ELOOP || errno == ENOTDIR) && isLink(folder, parts[i]))
		{
			// A folder that is a link is taken only where the opened folder lies inside.
			next = openFolderAt(folder, parts[i], true);
			if (next >= 0 && !isInside(next))
			{
				::close(next);
				next = -1;
			}
			// Not reached through a link is not the same as missing.
			if (next < 0)
				errno = EXDEV;
		}
		// close may overwrite errno, which lookup needs to tell missing from unreachable.
		const int error = errno;
		::close(folder);
		errno = error;
		folder = next;
		// The key is built from the path's own parts, not from where links lead.
		outFolder += "/" + parts[i];
	}
	outName = parts.back();
	return folder;
}

bool RootFolder::isInside(int handle) const
{
	char target[PATH_MAX];
	// Linux shows here the path of what the handle has open; if it cannot be read, the handle
	// counts as outside.
	const std::string link = "/proc/self/fd/" + std::to_string(handle);
	const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
	if (length <= 0)
		return false;
	const std::string resolved(target, size_t(length));
	// With root "/srv/db", "/srv/db/a" is inside but "/srv/db2" is not. The root "/" already ends
	// in the slash, so any longer path passes.
	return resolved == m_resolvedRoot || (resolved.size() > m_resolvedRoot.size() && resolved.compare(0, m_resolvedRoot.size(), m_resolvedRoot) == 0
		&& (resolved[m_resolvedRoot.size()] == '/' || m_resolvedRoot == "/"));
}

void RootFolder::noteChanged(const Path& filePath)
{
	const std::wstring text = filePath.getPathName();
	const size_t slash = text.rfind(L'/');
	if (slash == std::wstring::npos || slash < m_rootText.size() || text.compare(0, m_rootText.size(), m_rootText) != 0)
		return;
	// Gives the same form of key as openParent: with root "/db", "/db/a/x" gives "/a" and "/db/x"
	// the empty key.
	noteChanged(core::wideToNative(text.substr(m_rootText.size(), slash - m_rootText.size())));
}

void RootFolder::noteChanged(const std::string& folder)
{
	std::lock_guard<std::mutex> lock(m_changedLock);
	m_changed.insert(folder);
}

}
