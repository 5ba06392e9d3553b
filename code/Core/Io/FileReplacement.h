#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include "Core/Misc/ScopeCounter.h"

namespace korvane
{

/*! A file written in full before it takes the place of another, so that a reader never sees half a
 * file and nothing is written through a link: the bytes go to a new file made beside the target
 * (one left at that name by a process that ended is removed first; neither it nor the target is
 * followed when it is a link), which commit renames over the target. A link at the target is
 * replaced, its destination left as it was. Dropped without commit, the new file is removed and the
 * target stays as it was.
 *
 * The new file is locked (flock) by its writer from its making until it has the target's name or is
 * removed, so that writers of the same file, in this process or another, never share a new file, nor
 * remove or rename one another's: a file locked at the new file's name is another writer's, and
 * removeUnfinishedWrites leaves it alone too. A folder at the new file's name is left as it is,
 * contents and all; for it, as for another writer's file, the new file takes the first free name of
 * "<name>-2" to "<name>-16" instead. The log says once per name where a folder sent it.
 *
 * From construction to destruction a replacement counts as a store under way (storesUnderway), so
 * that a program asked to end waits for it rather than cut it off; a constructor that throws (out of
 * memory for a name or a log line) takes the count back and removes the new file it made. A call
 * that fails leaves errno as the failing step set it.
 */
class FileReplacement
{
public:
	//! `temporaryPath` names the new file; it must be in the target's folder for the rename.
	FileReplacement(const std::string& path, const std::string& temporaryPath);

	~FileReplacement();

	FileReplacement(const FileReplacement&) = delete;

	FileReplacement& operator=(const FileReplacement&) = delete;

	//! The new file was made and nothing has failed since.
	bool valid() const { return m_handle >= 0; }

	//! The new file's name: the one given, or the one taken in place of a folder there.
	const std::string& getTemporaryPath() const { return m_temporaryPath; }

	bool write(const void* data, size_t size);

	//! Puts the bytes written so far on the disk.
	bool flush();

	/*! Closes the new file and renames it over the target; with `syncFolder`, the rename is on the
	 * disk before this returns. False leaves the target as it was and removes the new file.
	 */
	bool commit(bool syncFolder);

	//! Drops the new file: the target stays as it was.
	void abandon();

private:
	// The first member: counted before anything that can throw is made, taken back last.
	ScopeCounter::Scope m_underway;
	std::string m_path;
	std::string m_temporaryPath;
	int m_handle = -1;
};

//! The stores under way: each FileReplacement, and each store a StoreWriter holds that is due or being written.
ScopeCounter& storeScopes();

//! How many stores are under way, in any thread: begun or due, and not ended.
int32_t storesUnderway();

/*! Makes a new, empty file for writing at the path: whatever is there that is not a folder (a
 * file, a link, a pipe) is removed first, never followed or opened. The system's file handle, or
 * -1 when the entry cannot be removed or the file cannot be made.
 */
int createNewFile(const std::string& path);

/*! Whether a FileReplacement given `newFileName` for its new file may have written under `name`:
 * that name, or one of "-2" to "-16" after it, taken while folders stood at the names before.
 */
bool isNewFileName(const std::string& name, const std::string& newFileName);

/*! A process ended between a write and its rename leaves the write's new file behind; the stored
 * file it was to replace is intact, so the unfinished one goes: each entry of the folder whose name
 * `unfinished` accepts. A folder at such a name is left alone with what it holds, and so is a new
 * file a live writer still holds; a link goes, never followed.
 */
void removeUnfinishedWrites(const std::string& folder, const std::function<bool(const std::string& name)>& unfinished);

/*! Removes what replacements of the file whose new file is "<file>.new" left unfinished beside it:
 * that new file, or one of those taken while folders stood at its name.
 */
void removeUnfinishedReplacements(const std::string& file);

/*! Writes the bytes as the file's new contents through a FileReplacement whose new file is
 * "<path>.new", flushed to the disk before and after the rename.
 */
bool replaceFile(const std::string& path, const void* data, size_t size);

}
