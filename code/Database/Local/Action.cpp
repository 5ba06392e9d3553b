#include "Database/Local/Action.h"

#include "Core/Io/FileSystem.h"
#include "Database/Local/CommitJournal.h"
#include "Database/Local/Context.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstanceMeta.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.Action", Action, Object)

bool Action::undo(Context* context)
{
	FileSystem& fileSystem = FileSystem::getInstance();
	bool result = true;
	for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it)
	{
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
		else if (fileSystem.exist(it->path) && !fileSystem.remove(it->path))
			result = false;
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
	const bool existed = FileSystem::getInstance().exist(filePath);
	if (context->isKeptInCommit(filePath))
	{
		// An earlier step of this commit has the store keep the file: it restores it.
		return true;
	}
	CommitJournal* journal = context->getJournal();
	if (!journal->note(existed ? CommitJournal::Change::Editing : CommitJournal::Change::Created, filePath))
		return false;
	if (!context->getFileStore()->edit(filePath))
		return false;
	m_changes.push_back({ filePath, true, existed, false });
	context->markKeptInCommit(filePath);
	// Noted once the store keeps the former state; the file changes only after this.
	return !existed || journal->note(CommitJournal::Change::Edited, filePath);
}

bool Action::removeFile(Context* context, const Path& filePath)
{
	if (!context->checkInside(filePath, L"Transaction step"))
		return false;
	FileSystem& fileSystem = FileSystem::getInstance();
	const bool existed = fileSystem.exist(filePath);
	if (context->isKeptInCommit(filePath))
		return !existed || fileSystem.remove(filePath);
	CommitJournal* journal = context->getJournal();
	if (existed && !journal->note(CommitJournal::Change::Removing, filePath))
		return false;
	if (!context->getFileStore()->remove(filePath))
		return false;
	m_changes.push_back({ filePath, true, existed, false });
	context->markKeptInCommit(filePath);
	return !existed || journal->note(CommitJournal::Change::Removed, filePath);
}

bool Action::copyToNewFile(Context* context, const Path& destination, const Path& source)
{
	if (!context->checkInside(destination, L"Transaction step") || !context->checkInside(source, L"Transaction step"))
		return false;
	FileSystem& fileSystem = FileSystem::getInstance();
	if (fileSystem.exist(destination))
		return false;
	if (!context->getJournal()->note(CommitJournal::Change::Created, destination))
		return false;
	const bool result = fileSystem.copy(destination, source, false);
	if (fileSystem.exist(destination))
	{
		m_changes.push_back({ destination, false, false, false });
		context->markKeptInCommit(destination);
	}
	return result;
}

bool Action::writeFile(const Path& filePath, const std::vector<uint8_t>& bytes)
{
	return replaceFile(filePath, [&](IStream* stream) {
		const int32_t size = int32_t(bytes.size());
		return size == 0 || stream->write(bytes.data(), size) == size;
	});
}

Ref<LocalInstanceMeta> Action::readMeta(Context* context, const Path& metaPath)
{
	if (!context->checkInside(metaPath, L"Transaction step"))
		return nullptr;
	return readInstanceMeta(metaPath);
}

}
