/*
 * Routes each file operation to a mounted volume and builds the multi-step ones on top. Single
 * operations take a volume from getVolume and pass the path on unchanged, so a missing volume
 * becomes null, false or 0. Copying streams data between two opened files, while moving first
 * tries a rename and falls back on copy and remove. The volume map and the current volume are
 * shared by all of these and are read without a lock, so mounting has to be finished before other
 * threads use them.
 */
#include "Core/Io/FileSystem.h"

#include <climits>
#include <limits>
#include <unistd.h>
#include <vector>

#include "Core/Io/NativeVolume.h"
#include "Core/Io/StreamCopy.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Singleton/SingletonRegistry.h"
#include "Core/System/NativeString.h"

namespace korvane
{
namespace
{

std::atomic<FileSystem*> s_instance = nullptr;

std::wstring joinPath(const std::wstring& base, const std::wstring& name)
{
	// An empty base adds no slash, which would make the name absolute; "/" and "a.txt" give
	// "/a.txt", not "//a.txt".
	if (base.empty() || base.back() == L'/')
		return base + name;
	return base + L"/" + name;
}

}

FileSystem& FileSystem::getInstance()
{
	return makeSingleton(s_instance, [] {
		auto* fileSystem = new FileSystem();
		SingletonRegistry::getInstance().add(fileSystem);
		return fileSystem;
	});
}

FileSystem::FileSystem()
{
	std::vector<char> buffer(PATH_MAX + 1);
	// On failure nothing is mounted and there is no current volume, so lookups give null until one
	// is mounted and set.
	if (!::getcwd(buffer.data(), buffer.size()))
		return;

	Ref<IVolume> volume = new NativeVolume(Path(core::nativeToWide(buffer.data())));
	// All letters share one volume object, so a current directory set through one letter holds for
	// the others.
	for (wchar_t letter = L'a'; letter <= L'z'; ++letter)
		mount(volume, std::wstring(1, letter));
	setCurrentVolume(volume);
}

FileSystem::~FileSystem() = default;

void FileSystem::destroy()
{
	// The destructor is protected, so outside code ends the object through this call; no reference
	// may be used afterwards.
	delete this;
}

void FileSystem::mount(IVolume* volume, const std::wstring& name)
{
	m_volumes[core::toLower(name)] = volume;
}

void FileSystem::setCurrentVolume(IVolume* volume)
{
	m_currentVolume = volume;
}

IVolume* FileSystem::findVolume(const Path& path) const
{
	if (!path.hasVolume())
		return m_currentVolume;
	auto it = m_volumes.find(path.getVolume());
	return it != m_volumes.end() ? it->second.ptr() : nullptr;
}

Ref<IVolume> FileSystem::getVolume(const Path& path) const
{
	IVolume* volume = findVolume(path);
	// A path without a volume name gives null silently when no current volume is set.
	if (!volume && path.hasVolume())
		log::error << L"No volume named \"" << path.getVolume() << L"\" mounted" << Endl;
	return volume;
}

Ref<IStream> FileSystem::open(const Path& path, uint32_t mode)
{
	Ref<IVolume> volume = getVolume(path);
	return volume ? volume->open(path, mode) : nullptr;
}

bool FileSystem::exist(const Path& path)
{
	Ref<IVolume> volume = getVolume(path);
	return volume && volume->exist(path);
}

bool FileSystem::remove(const Path& path)
{
	Ref<IVolume> volume = getVolume(path);
	return volume && volume->remove(path);
}

bool FileSystem::makeDirectory(const Path& path)
{
	Ref<IVolume> volume = getVolume(path);
	return volume && volume->makeDirectory(path);
}

bool FileSystem::removeDirectory(const Path& path)
{
	Ref<IVolume> volume = getVolume(path);
	return volume && volume->removeDirectory(path);
}

bool FileSystem::renameDirectory(const Path& path, const std::wstring& newName)
{
	Ref<IVolume> volume = getVolume(path);
	return volume && volume->renameDirectory(path, newName);
}

int32_t FileSystem::find(const Path& mask, RefArray<File>& files)
{
	Ref<IVolume> volume = getVolume(mask);
	// Without a volume the answer is 0 even if the array already holds records.
	return volume ? volume->find(mask, files) : 0;
}

Ref<File> FileSystem::get(const Path& path)
{
	Ref<IVolume> volume = getVolume(path);
	return volume ? volume->get(path) : nullptr;
}

Path FileSystem::getAbsolutePath(const Path& path) const
{
	if (!path.isRelative())
		return path;
	Ref<IVolume> volume = getVolume(path);
	if (!volume)
		return path;
	const Path directory = volume->getCurrentDirectory();
	// A volume whose own directory is relative has nothing to resolve it with.
	if (directory.isRelative())
		return directory + Path(path.getPathNameNoVolume());
	return getAbsolutePath(directory, path);
}

Path FileSystem::getAbsolutePath(const Path& base, const Path& path) const
{
	// The one-argument overload calls back here only with an absolute directory, so the two cannot
	// recurse endlessly.
	const Path absoluteBase = base.isRelative() ? getAbsolutePath(base) : base;
	if (path.isRelative())
		return Path(joinPath(absoluteBase.getPathName(), path.getPathNameNoVolume()));

	// The path's own volume is dropped: base "c:/data" with "d:/x" gives "c:/x".
	const std::wstring volume = absoluteBase.hasVolume() ? absoluteBase.getVolume() + L":" : L"";
	return Path(volume + path.getPathNameNoVolume());
}

bool FileSystem::copy(const Path& destination, const Path& source, bool overwrite)
{
	if (!overwrite && exist(destination))
		return false;

	// The source is opened first, so a missing source leaves the destination neither created nor
	// truncated.
	Ref<IStream> sourceStream = open(source, OpenRead);
	if (!sourceStream)
	{
		log::error << L"Unable to open file \"" << source.getPathName() << L"\" for reading" << Endl;
		return false;
	}

	Ref<IStream> destinationStream = open(destination, OpenWrite);
	if (!destinationStream)
	{
		log::error << L"Unable to open file \"" << destination.getPathName() << L"\" for writing" << Endl;
		sourceStream->close();
		return false;
	}

	// The limit is the largest count a stream's signed 32-bit positions can express.
	const bool result = StreamCopy(destinationStream, sourceStream).execute(std::numeric_limits<int32_t>::max());
	destinationStream->close();
	sourceStream->close();
	return result;
}

bool FileSystem::move(const Path& destination, const Path& source)
{
	// Comparing pointers makes two drive letters of the same native volume count as one, so such a
	// move can still be a rename. findVolume is used because the copy below reports an unmounted
	// name itself.
	IVolume* volume = findVolume(source);
	if (volume && volume == findVolume(destination))
	{
		if (NativeVolume* native = checkedCast<NativeVolume>(volume))
		{
			if (native->move(destination, source))
				return true;
		}
	}

	// A read-only source is not deleted: the destination must not be overwritten for nothing.
	if (volume)
	{
		Ref<File> file = volume->get(source);
		if (file && file->isReadOnly())
			return false;
	}

	// Across file systems, or where renaming is refused: copy, then delete.
	if (!copy(destination, source, true))
		return false;
	// The copy is complete by now, so undoing it leaves the file only at its source; a destination
	// that was overwritten is not restored.
	if (!remove(source))
	{
		remove(destination);
		return false;
	}
	return true;
}

bool FileSystem::makeAllDirectories(const Path& path)
{
	Ref<IVolume> volume = getVolume(path);
	if (!volume)
		return false;

	std::vector<std::wstring> parts;
	split(path.getPathNameNoVolume(), L"/", parts);

	// The volume name is left out because each step goes straight to the volume already chosen.
	std::wstring text = path.isRelative() ? L"" : L"/";
	for (const std::wstring& part : parts)
	{
		text += part;
		// Parents come first: "a/b" makes "a", then "a/b". Existing directories count as success,
		// and a failure leaves those already made in place.
		if (!volume->makeDirectory(Path(text)))
			return false;
		text += L"/";
	}
	return true;
}

}
