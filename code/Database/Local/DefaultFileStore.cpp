#include "Database/Local/DefaultFileStore.h"

#include "Core/Io/FileSystem.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.DefaultFileStore", DefaultFileStore, IFileStore)

bool DefaultFileStore::create(const ConnectionString& connectionString)
{
	return true;
}

void DefaultFileStore::destroy()
{
}

bool DefaultFileStore::add(const Path& filePath)
{
	return FileSystem::getInstance().exist(filePath);
}

bool DefaultFileStore::remove(const Path& filePath)
{
	FileSystem& fileSystem = FileSystem::getInstance();
	if (!fileSystem.exist(filePath))
		return true;
	return fileSystem.move(getBackupPath(filePath), filePath);
}

bool DefaultFileStore::edit(const Path& filePath)
{
	FileSystem& fileSystem = FileSystem::getInstance();
	Ref<File> file = fileSystem.get(filePath);
	if (!file)
		return true;
	if (file->isReadOnly())
		return false;
	return fileSystem.copy(getBackupPath(filePath), filePath, true);
}

bool DefaultFileStore::rollback(const Path& filePath)
{
	FileSystem& fileSystem = FileSystem::getInstance();
	const Path backupPath = getBackupPath(filePath);
	if (!fileSystem.exist(backupPath))
		return false;
	return fileSystem.move(filePath, backupPath);
}

bool DefaultFileStore::clean(const Path& filePath)
{
	return FileSystem::getInstance().remove(getBackupPath(filePath));
}

Path DefaultFileStore::getBackupPath(const Path& filePath)
{
	return Path(filePath.getPathName() + L"~");
}

}
