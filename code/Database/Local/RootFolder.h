#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::db
{

/*! The folder database's root folder, held open, through which the provider reaches every
 * file below it. A path is walked from the root's handle one folder at a time without following
 * symbolic links; a folder that is a link is followed only when the folder it opens lies inside
 * the root, which is checked on the opened handle, so that a folder swapped for a link between a
 * check and its use cannot lead outside. The same holds for a file that is read.
 *
 * Files are never written where they are: new content goes into a new file beside, which is
 * brought to the disk and then renamed into place, so that neither a link nor a second name of
 * the file (a hard link) is written through. The only file opened to be written in place, the
 * commit journal, is made new and refused when another name shares it.
 *
 * Folders whose entries changed are remembered until syncChanged brings them to the disk.
 * Paths outside the root, or not below it by their text, are refused.
 */
class RootFolder : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit RootFolder(const Path& rootPath);

	~RootFolder() override;

	bool isOpen() const { return m_handle >= 0; }

	const std::wstring& getRootText() const { return m_rootText; }

	//! Null when the file cannot be opened or lies outside.
	Ref<IStream> openRead(const Path& filePath);

	enum class Entry
	{
		Missing,
		Present,
		//! Outside the root, behind a link that leads out, or not to be looked at.
		Unreachable
	};

	//! What stands at the path, a link included, without following it.
	Entry lookup(const Path& filePath);

	//! Whether the entry exists, a link included, without following it.
	bool exists(const Path& filePath) { return lookup(filePath) == Entry::Present; }

	//! Whether the file exists and no one may write it.
	bool isReadOnly(const Path& filePath);

	//! Gives the file new content, written beside it, brought to the disk and renamed into place.
	bool replace(const Path& filePath, const std::function<bool(IStream* stream)>& write);

	//! Copies into a new file beside the destination that then takes its place; refused when one exists unless `overwrite`.
	bool copy(const Path& destination, const Path& source, bool overwrite);

	//! Renames the file over the destination (anything there goes); a read-only source is not moved.
	bool move(const Path& destination, const Path& source);

	//! Deletes the entry (a link itself, not what it leads to); a read-only file is kept.
	bool remove(const Path& filePath);

	//! Makes the folder; false when anything of that name exists or the parent is outside.
	bool makeFolder(const Path& folderPath);

	//! Gives the folder a new name beside it; false when anything of that name exists.
	bool renameFolder(const Path& folderPath, const std::string& newName);

	//! Removes the folder when it is empty.
	bool removeFolder(const Path& folderPath);

	/*! A new, empty file to be written in place: what was at its name goes first. Null when it
	 * cannot be made, or when the file made has another name too.
	 */
	Ref<IStream> createNew(const Path& filePath);

	//! Brings the folders whose entries changed since the last call to the disk; false when one fails.
	bool syncChanged();

	//! Notes that the folder holding the file changed by other hands (a file store's), for syncChanged.
	void noteChanged(const Path& filePath);

private:
	int m_handle = -1;
	std::wstring m_rootText;
	//! Where the system finds the root, links followed.
	std::string m_resolvedRoot;
	//! Guards the changed folders, which instances of any thread add.
	std::mutex m_changedLock;
	std::set<std::string> m_changed;

	/*! A handle to the folder that holds the file (walked from the root), and the file's name;
	 * -1 when the path lies outside the root or a folder on its way cannot be opened, with errno
	 * ENOENT only where a folder on the way is missing.
	 */
	int openParent(const Path& filePath, std::string& outName, std::string& outFolder);

	//! Runs the change on the entry in the folder that holds it; the folder is noted changed when it succeeds.
	bool changeEntry(const Path& entryPath, const std::function<bool(int folder, const std::string& name)>& change);

	//! Whether the opened handle lies inside the root, wherever its path led.
	bool isInside(int handle) const;

	void noteChanged(const std::string& folder);
};

}
