#pragma once

#include <string>
#include "Database/Local/IFileStore.h"

namespace korvane::db
{

/*! Keeps the state before a change as a backup beside the file, the file's path followed by
 * "~". Removing and restoring rename the file, so a restore replaces the file in one step and
 * never leaves it missing.
 *
 * Given the database folder ("groupPath") at create, it refuses files and backups that lead out
 * of it through symbolic links.
 */
class DefaultFileStore : public IFileStore
{
	KORVANE_RTTI_CLASS;

public:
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

	//! Whether the file and its backup stay in the database folder.
	bool staysInside(const Path& filePath) const;
};

}
