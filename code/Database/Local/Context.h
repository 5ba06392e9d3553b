#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include "Core/Io/Path.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Database/Local/IFileStore.h"

namespace korvane
{

class Mutex;

}

namespace korvane::db
{

class CommitJournal;
class LocalInstance;
class RootFolder;
class Transaction;

/*! What one opened folder database shares with every group, instance and transaction action
 * made from it: the form new files are written in, the file store, the root folder (and where
 * the system finds it, links followed), the lock that keeps commits of all processes on this
 * folder apart, and the journal of the commit under way.
 */
class Context : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Context(bool binary, IFileStore* fileStore, const Path& rootPath);

	~Context() override;

	bool getBinary() const { return m_binary; }

	IFileStore* getFileStore() const { return m_fileStore; }

	const Path& getRootPath() const { return m_rootPath; }

	//! Every file of the folder is read and written through it.
	RootFolder* getRoot() const { return m_root; }

	/*! Whether the path stays in the root folder once every symbolic link on its way is
	 * followed; nothing is read or written elsewhere.
	 */
	bool isInside(const Path& path) const;

	//! Whether the path stays in the root folder; writes an error line naming the operation when not.
	bool checkInside(const Path& path, const wchar_t* operation) const;

	//! Only with the database lock held.
	CommitJournal* getJournal() const { return m_journal; }

	//! Machine-wide, one per root folder (its letter case ignored).
	Mutex& getDatabaseLock() const { return *m_databaseLock; }

	/*! An instance whose creation transaction has not yet reached the disk, under its instance
	 * path; a replacement hands the removal of the old files to it (see LocalInstance).
	 */
	void addPendingCreation(const std::wstring& instancePath, LocalInstance* instance);

	void removePendingCreation(const std::wstring& instancePath, LocalInstance* instance);

	/*! Moves the transaction's actions to the front of the latest pending creation at the path
	 * made by another instance than `asking`; false when there is none.
	 */
	bool handOverToPendingCreation(const std::wstring& instancePath, LocalInstance* asking, Transaction* transaction);

	//! A commit runs between these two, with the database lock held.
	void beginCommit() { m_keptInCommit.clear(); }

	void endCommit() { m_keptInCommit.clear(); }

	//! Whether a step of the running commit has already changed the file.
	bool isKeptInCommit(const Path& filePath) const { return m_keptInCommit.count(filePath.getPathName()) != 0; }

	void markKeptInCommit(const Path& filePath) { m_keptInCommit.insert(filePath.getPathName()); }

private:
	bool m_binary;
	Ref<IFileStore> m_fileStore;
	Path m_rootPath;
	std::string m_resolvedRoot;
	Ref<RootFolder> m_root;
	//! Machine-wide; guards the folder's files during a commit, the journal and the kept files.
	std::unique_ptr<Mutex> m_databaseLock;
	Ref<CommitJournal> m_journal;
	std::set<std::wstring> m_keptInCommit;
	//! Guards the pending creations, which instances of any thread add and remove.
	std::mutex m_pendingLock;
	std::multimap<std::wstring, LocalInstance*> m_pendingCreations;
};

}
