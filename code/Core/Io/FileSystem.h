#pragma once

#include <map>
#include <string>

#include "Core/Io/AccessMode.h"
#include "Core/Io/File.h"
#include "Core/Io/IStream.h"
#include "Core/Io/IVolume.h"
#include "Core/Io/Path.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Singleton/IRegisteredSingleton.h"

namespace korvane
{

/*! All file access of the process: picks the volume a path names (the current volume for a
 * path without one) and hands the operation to it.
 *
 * Made on first use: the machine's file tree becomes one native volume whose current directory
 * is the process's, mounted as the current volume and under every drive letter "a" to "z".
 * Takes no lock; volumes are mounted at start-up and never unmounted.
 */
class FileSystem : public IRegisteredSingleton
{
public:
	static FileSystem& getInstance();

	FileSystem(const FileSystem&) = delete;
	FileSystem& operator=(const FileSystem&) = delete;

	//! Under the lower-cased name, replacing a volume of that name.
	void mount(IVolume* volume, const std::wstring& name);

	void setCurrentVolume(IVolume* volume);

	//! Null, with an error line, when the path names a volume that is not mounted.
	Ref<IVolume> getVolume(const Path& path) const;

	Ref<IStream> open(const Path& path, uint32_t mode);

	bool exist(const Path& path);

	bool remove(const Path& path);

	bool makeDirectory(const Path& path);

	bool removeDirectory(const Path& path);

	bool renameDirectory(const Path& path, const std::wstring& newName);

	//! The array's size; 0 when there is no volume.
	int32_t find(const Path& mask, RefArray<File>& files);

	Ref<File> get(const Path& path);

	//! A relative path resolved against the current directory of its volume.
	Path getAbsolutePath(const Path& path) const;

	//! A relative path appended to the base; an absolute one put on the base's volume.
	Path getAbsolutePath(const Path& base, const Path& path) const;

	//! Without overwrite an existing destination fails, silently.
	bool copy(const Path& destination, const Path& source, bool overwrite);

	/*! Replaces the destination by the source. Within one file system of the native volume the
	 * file is renamed; otherwise it is copied and the source deleted, and when the source cannot
	 * be deleted the copy is deleted again.
	 */
	bool move(const Path& destination, const Path& source);

	//! Every directory along the path, the last part included.
	bool makeAllDirectories(const Path& path);

	void destroy() override;

protected:
	FileSystem();

	~FileSystem() override;

private:
	std::map<std::wstring, Ref<IVolume>> m_volumes;
	Ref<IVolume> m_currentVolume;

	//! As getVolume, without the error line.
	IVolume* findVolume(const Path& path) const;
};

}
