#pragma once

#include <string>

#include "Core/Io/IVolume.h"

namespace korvane
{

/*! The machine's file tree. A path without volume, or with a drive letter (which names nothing
 * on this system), is a native path: an absolute one starts at the root, a relative one at the
 * volume's current directory.
 *
 * Files open as NativeStreams. The process keeps one table of the files it holds open: an open
 * with write access fails while any other handle of that file is open, read-only opens always
 * share. Streams address at most 2147483647 bytes, so larger files are refused.
 *
 * The read-only flag is the owner's write permission; it is honoured for every user, root
 * included: such a file is neither opened for writing nor deleted. Hidden means a name starting
 * with "."; archive is not kept here.
 */
class NativeVolume : public IVolume
{
	KORVANE_RTTI_CLASS;

public:
	explicit NativeVolume(const Path& currentDirectory);

	//! Empty: volumes carry no label here.
	std::wstring getDescription() override;

	Ref<File> get(const Path& path) override;

	int32_t find(const Path& mask, RefArray<File>& files) override;

	bool modify(const Path& path, uint32_t flags) override;

	Ref<IStream> open(const Path& path, uint32_t mode) override;

	bool exist(const Path& path) override;

	bool remove(const Path& path) override;

	bool makeDirectory(const Path& path) override;

	bool removeDirectory(const Path& path) override;

	//! Fails when an entry of the new name exists already.
	bool renameDirectory(const Path& path, const std::wstring& newName) override;

	bool setCurrentDirectory(const Path& path) override;

	Path getCurrentDirectory() const override;

	//! The name by which the system knows the path.
	std::wstring getSystemPath(const Path& path) const;

	/*! Renames the source file onto the destination, replacing it, in one step. Only when both
	 * lie on one file system, the source is a writable regular file and the destination is
	 * missing or a writable regular file that the process does not hold open and that is not the
	 * source; otherwise false with nothing changed.
	 */
	bool move(const Path& destination, const Path& source);

private:
	Path m_currentDirectory;
};

namespace detail
{

/*! Whether a file name matches a mask: "*" any run of characters, "?" one character, anything
 * else itself. A mask ending in ".*" also matches where the name ends before that dot, so
 * "*.*" matches every name, as on the system the masks come from.
 */
bool matchFileMask(const std::wstring& mask, const std::wstring& name);

}

}
