#include "Database/Local/Action.h"

#include "Core/Io/FileSystem.h"
#include "Database/Local/Context.h"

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
	const bool existed = FileSystem::getInstance().exist(filePath);
	if (context->isKeptInCommit(filePath))
	{
		// An earlier step of this commit has the store keep the file: it restores it.
		return true;
	}
	if (!context->getFileStore()->edit(filePath))
		return false;
	m_changes.push_back({ filePath, true, existed, false });
	context->markKeptInCommit(filePath);
	return true;
}

bool Action::removeFile(Context* context, const Path& filePath)
{
	FileSystem& fileSystem = FileSystem::getInstance();
	const bool existed = fileSystem.exist(filePath);
	if (context->isKeptInCommit(filePath))
		return !existed || fileSystem.remove(filePath);
	if (!context->getFileStore()->remove(filePath))
		return false;
	m_changes.push_back({ filePath, true, existed, false });
	context->markKeptInCommit(filePath);
	return true;
}

bool Action::copyToNewFile(Context* context, const Path& destination, const Path& source)
{
	FileSystem& fileSystem = FileSystem::getInstance();
	if (fileSystem.exist(destination))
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
	Ref<IStream> stream = FileSystem::getInstance().open(filePath, OpenWrite);
	if (!stream)
		return false;
	const int32_t size = int32_t(bytes.size());
	const bool result = size == 0 || stream->write(bytes.data(), size) == size;
	stream->close();
	return result;
}

}
