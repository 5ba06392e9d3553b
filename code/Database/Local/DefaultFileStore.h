#pragma once

#include <string>
#include "Core/Ref.h"
#include "Database/Local/IFileStore.h"

namespace korvane::db
{

class RootFolder;

/*! Keeps the state before a change as a backup beside the file, the file's path followed by
 * "~". Removing and restoring rename the file, so a restore replaces the file in one step and
 * never leaves it missing.
 *
 * It works in the database folder ("groupPath", given at create) only, reached from its root
 * (see RootFolder): it refuses files and backups that lead out of it through symbolic links, and
 * a backup is a new file that takes the backup's name, never written through one already there.
 * A backup made for an edit is on the disk before the edit, and so is its name.
 */
class DefaultFileStore : public IFileStore
{
	KORVANE_RTTI_CLASS;

public:
	DefaultFileStore();

	~DefaultFileStore() override;

	bool create(const ConnectionString& connectionString) override;

	void destroy() override;

	//! Whether the file exists.
	bool add(const Path& filePath) override;

	//! Moves the file onto its backup; true when there is no such file.
	bool remove(const Path& filePath) override;

	//! Copies the file onto its backup; true when there is no such file, false when it is read-only.
	bool edit(const Path& filePath) override;

	//! Moves the backup back onto the file; false without a backup.
	bool rollback(const Path& filePath) override;

	//! Deletes the backup.
	bool clean(const Path& filePath) override;

	static Path getBackupPath(const Path& filePath);

private:
	//! The database folder with its links followed; empty when none was given.
	std::string m_resolvedRoot;
	Ref<RootFolder> m_root;

	//! Whether the file and its backup stay in the database folder.
	bool staysInside(const Path& filePath) const;
};

}
