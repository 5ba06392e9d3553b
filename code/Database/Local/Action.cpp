#include "Database/Local/Action.h"

#include "Database/Local/CommitJournal.h"
#include "Database/Local/Context.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstanceMeta.h"
#include "Database/Local/RootFolder.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.Action", Action, Object)

bool Action::undo(Context* context)
{
	RootFolder* root = context->getRoot();
	bool result = true;
	for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
	{
		root->noteChanged(it->path);
		if (it->existed)
		{
			if (!it->kept)
				continue;
			if (context->getFileStore()->rollback(it->path))
				it->kept = false;
			else
			{
				// What the store still keeps is the only former state left: clean must not drop it.
				it->stuck = true;
				result = false;
			}
		}
		else
		{
			// A file the step made; one that cannot be looked at now is left to the journal's repair.
			const RootFolder::Entry entry = root->lookup(it->path);
			if (entry == RootFolder::Entry::Unreachable || (entry == RootFolder::Entry::Present && !root->remove(it->path)))
				result = false;
		}
	}
	return result;
}

void Action::clean(Context* context)
{
	for (const FileChange& change : m_changes)
	{
		if (change.kept && !change.stuck)
			context->getFileStore()->clean(change.path);
	}
	m_changes.clear();
}

bool Action::editFile(Context* context, const Path& filePath)
{
	if (!context->checkInside(filePath, L"Transaction step"))
		return false;
	// A file that cannot be looked at is not taken for a new one, which undo would delete.
	const RootFolder::Entry entry = context->getRoot()->lookup(filePath);
	if (entry == RootFolder::Entry::Unreachable)
		return false;
	const bool existed = entry == RootFolder::Entry::Present;
	if (context->isKeptInCommit(filePath))
	{
		// An earlier step of this commit has the store keep the file: it restores it.
		return true;
	}
	CommitJournal* journal = context->getJournal();
	if (!journal->note(existed ? CommitJournal::Change::Editing : CommitJournal::Change::Created, filePath) || !journal->sync())
		return false;
	if (!context->getFileStore()->edit(filePath))
		return false;
	// The store's backup beside it is in the folder that reaches the disk before the commit is done.
	context->getRoot()->noteChanged(filePath);
	m_changes.push_back({ filePath, true, existed, false });
	context->markKeptInCommit(filePath);
	// Noted once the store keeps the former state; the file changes only after this.
	return !existed || journal->note(CommitJournal::Change::Edited, filePath);
}

bool Action::removeFile(Context* context, const Path& filePath)
{
	if (!context->checkInside(filePath, L"Transaction step"))
		return false;
	RootFolder* root = context->getRoot();
	const RootFolder::Entry entry = root->lookup(filePath);
	if (entry == RootFolder::Entry::Unreachable)
		return false;
	const bool existed = entry == RootFolder::Entry::Present;
	CommitJournal* journal = context->getJournal();
	if (context->isKeptInCommit(filePath))
		return !existed || (journal->sync() && root->remove(filePath));
	if (existed && (!journal->note(CommitJournal::Change::Removing, filePath) || !journal->sync()))
		return false;
	if (!context->getFileStore()->remove(filePath))
		return false;
	context->getRoot()->noteChanged(filePath);
	m_changes.push_back({ filePath, true, existed, false });
	context->markKeptInCommit(filePath);
	return !existed || journal->note(CommitJournal::Change::Removed, filePath);
}

bool Action::copyToNewFile(Context* context, const Path& destination, const Path& source)
{
	if (!context->checkInside(destination, L"Transaction step") || !context->checkInside(source, L"Transaction step"))
		return false;
	RootFolder* root = context->getRoot();
	if (root->lookup(destination) != RootFolder::Entry::Missing)
		return false;
	CommitJournal* journal = context->getJournal();
	if (!journal->note(CommitJournal::Change::Created, destination) || !journal->sync())
		return false;
	const bool result = root->copy(destination, source, false);
	if (result || root->lookup(destination) != RootFolder::Entry::Missing)
	{
		m_changes.push_back({ destination, false, false, false });
		context->markKeptInCommit(destination);
	}
	return result;
}

bool Action::writeFile(Context* context, const Path& filePath, const std::vector<uint8_t>& bytes)
{
	// The journal tells how the file is put back before it changes.
	if (!context->getJournal()->sync())
		return false;
	return context->getRoot()->replace(filePath, [&](IStream* stream) {
		const int32_t size = int32_t(bytes.size());
		return size == 0 || stream->write(bytes.data(), size) == size;
	});
}

bool Action::writeObject(Context* context, ISerializable* object, const Path& filePath)
{
	std::vector<uint8_t> bytes;
	return serializeObject(object, context->getBinary(), bytes) && writeFile(context, filePath, bytes);
}

Ref<LocalInstanceMeta> Action::readMeta(Context* context, const Path& metaPath)
{
	if (!context->checkInside(metaPath, L"Transaction step"))
		return nullptr;
	return readInstanceMeta(context->getRoot(), metaPath);
}

}
