/*
 * Keeps one backup beside each changed file: edit copies to it and remove renames to it, then
 * rollback moves it back or clean deletes it. Without a "groupPath", create still succeeds but
 * leaves no root folder, and every later file operation returns false.
 */
#include "Database/Local/DefaultFileStore.h"

#include "Core/Io/FileSystem.h"
#include "Database/ConnectionString.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/RootFolder.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.DefaultFileStore", DefaultFileStore, IFileStore)

DefaultFileStore::DefaultFileStore() = default;

DefaultFileStore::~DefaultFileStore() = default;

bool DefaultFileStore::create(const ConnectionString& connectionString)
{
	if (connectionString.have(L"groupPath"))
	{
		const Path rootPath = FileSystem::getInstance().getAbsolutePath(Path(connectionString.get(L"groupPath")));
		m_resolvedRoot = resolveFolder(rootPath);
		m_root = new RootFolder(rootPath);
	}
	return true;
}

void DefaultFileStore::destroy()
{
}

bool DefaultFileStore::add(const Path& filePath)
{
	return m_root && m_root->exists(filePath);
}

bool DefaultFileStore::remove(const Path& filePath)
{
	if (!staysInside(filePath))
		return false;
	// Only a file known to be missing counts as success with nothing to keep; any other result but
	// Present fails the removal.
	const RootFolder::Entry entry = m_root->lookup(filePath);
	if (entry != RootFolder::Entry::Present)
		return entry == RootFolder::Entry::Missing;
	return m_root->move(getBackupPath(filePath), filePath);
}

bool DefaultFileStore::edit(const Path& filePath)
{
	if (!staysInside(filePath))
		return false;
	const RootFolder::Entry entry = m_root->lookup(filePath);
	if (entry != RootFolder::Entry::Present)
		return entry == RootFolder::Entry::Missing;
	if (m_root->isReadOnly(filePath))
		return false;
	// There is one backup per file, so a second edit before rollback or clean would replace the
	// former state with content already changed.
	return m_root->copy(getBackupPath(filePath), filePath, true) && m_root->syncChanged();
}

bool DefaultFileStore::rollback(const Path& filePath)
{
	if (!staysInside(filePath))
		return false;
	const Path backupPath = getBackupPath(filePath);
	if (!m_root->exists(backupPath))
		return false;
	return m_root->move(filePath, backupPath);
}

bool DefaultFileStore::clean(const Path& filePath)
{
	return m_root && m_root->remove(getBackupPath(filePath));
}

Path DefaultFileStore::getBackupPath(const Path& filePath)
{
	return Path(filePath.getPathName() + L"~");
}

bool DefaultFileStore::staysInside(const Path& filePath) const
{
	// The backup is checked separately because its name may itself be a link that leads elsewhere.
	// The db:: prefix reaches the free function, which this member hides.
	return m_root && db::staysInside(filePath, m_resolvedRoot) && db::staysInside(getBackupPath(filePath), m_resolvedRoot);
}

}
