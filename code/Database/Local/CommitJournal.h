#pragma once

#include <string>
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::db
{

class Context;
class RootFolder;

/*! What the commit under way in a folder database has changed, kept in the root folder as
 * "Commit.journal~" while it runs, so that a commit is all or nothing also for a process that
 * dies inside it. Before a step changes a file it notes how the change is undone: an edited file
 * (noted once the store keeps its former state) is rolled back through the store, a removed one
 * likewise, a new one deleted; what the store began to keep for a file it then did not change is
 * dropped. Once every step has run the commit is noted as done.
 *
 * Whoever takes the folder's commit lock next and finds a journal (the next commit, or an open)
 * knows that its writer died: it finishes a commit noted as done (lets the store drop what it
 * kept) and undoes any other, newest change first, then deletes the journal. The lock is held
 * by a live commit for as long as it runs, so a live commit's journal is never taken for one.
 *
 * Records are appended whole, one write each, and one cut short by the writer's death is
 * ignored. Before a step changes a file the records so far are brought to the disk (sync), and
 * before the commit is noted as done so are the folders its steps changed, so that a commit also
 * survives a power cut: as a whole, or undone.
 *
 * Files are named relative to the root folder, so that a folder copied or moved with its journal
 * is repaired where it now is; recovery touches nothing outside the root, whatever a journal
 * found there names.
 */
class CommitJournal : public Object
{
	KORVANE_RTTI_CLASS;

public:
	enum class Change
	{
		//! The store is about to keep the file's former state.
		Editing,
		//! The store keeps the file's former state; the file is written next.
		Edited,
		//! The file did not exist; the step makes it.
		Created,
		//! The store is about to remove the file (and keep it).
		Removing,
		//! The store removed the file and keeps it.
		Removed
	};

	//! The journal's file name in the root folder; no group or instance may take it.
	static constexpr const wchar_t* FileName = L"Commit.journal~";

	CommitJournal(const Path& rootPath, RootFolder* root);

	~CommitJournal() override;

	//! Notes a change of the running commit; false when the note could not be written whole.
	bool note(Change change, const Path& filePath);

	//! Brings the notes to the disk; before a step changes what they note. False when that fails.
	bool sync();

	/*! Notes that every step of the running commit has run, once what they changed is on the
	 * disk, and brings the note there; false when it could not be written.
	 */
	bool noteDone();

	//! Ends the running commit's journal: deletes it, or with `keep` only closes it for the next one to repair.
	void end(bool keep = false);

	/*! Finishes or undoes the commit whose journal a dead process left, through the context's
	 * store; only with the folder's commit lock held. Nothing to do without a journal. A record
	 * naming a file outside the root folder is refused with an error line.
	 */
	void recover(Context* context);

	const Path& getPath() const { return m_path; }

private:
	std::wstring m_rootText;
	//! The context's, which outlives the journal.
	RootFolder* m_root;
	Path m_path;
	Ref<IStream> m_stream;
	//! Notes written that may not be on the disk yet.
	bool m_unsynced = false;
	//! Made by this commit: its name must reach the disk as well.
	bool m_fresh = false;

	bool append(const std::string& record);

	//! The file a record names, when it lies inside the root folder.
	bool resolve(Context* context, const std::wstring& recorded, Path& outPath) const;
};

}
