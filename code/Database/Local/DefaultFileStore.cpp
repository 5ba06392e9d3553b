#include "Database/Local/DefaultFileStore.h"

#include "Core/Io/FileSystem.h"
#include "Database/ConnectionString.h"
#include "Database/Local/LocalFiles.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.DefaultFileStore", DefaultFileStore, IFileStore)

bool DefaultFileStore::create(const ConnectionString& connectionString)
{
	if (connectionString.have(L"groupPath"))
	{
		FileSystem& fileSystem = FileSystem::getInstance();
		m_resolvedRoot = resolveFolder(fileSystem.getAbsolutePath(Path(connectionString.get(L"groupPath"))));
	}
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
	if (!staysInside(filePath))
		return false;
	FileSystem& fileSystem = FileSystem::getInstance();
	if (!fileSystem.exist(filePath))
		return true;
	return fileSystem.move(getBackupPath(filePath), filePath);
}

bool DefaultFileStore::edit(const Path& filePath)
{
	if (!staysInside(filePath))
		return false;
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
	if (!staysInside(filePath))
		return false;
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

bool DefaultFileStore::staysInside(const Path& filePath) const
{
	return m_resolvedRoot.empty() || (db::staysInside(filePath, m_resolvedRoot) && db::staysInside(getBackupPath(filePath), m_resolvedRoot));
}

}
