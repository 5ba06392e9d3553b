/*
 * Ties one database folder to a machine-wide lock derived from its path, and keeps the instances
 * whose creation is still pending. The root is resolved once, at construction, and inside checks
 * compare against that result. The pending list has its own in-process mutex, separate from the
 * database lock.
 */
#include "Database/Local/Context.h"

#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/System/Mutex.h"
#include "Core/System/SharedMemoryNames.h"
#include "Database/Local/CommitJournal.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstance.h"
#include "Database/Local/RootFolder.h"

namespace korvane::db
{
namespace
{

// Processes that open one folder must agree on its lock without talking: its GUID comes from
// the folder's path.
Guid lockGuidOf(const Path& rootPath)
{
	const std::wstring text = core::toLower(rootPath.getPathName()) + L"/Commits.lock";
	// Two 64-bit hashes of the same text fill the GUID, low byte first: byte 9 takes bits 8 to 15
	// of the second hash.
	const uint64_t halves[2] = { detail::hashName(text), detail::hashName(text, 0x84222325cbf29ce4ull) };
	uint8_t bytes[Guid::Size];
	for (int32_t i = 0; i < Guid::Size; ++i)
		bytes[i] = uint8_t(halves[i / 8] >> (8 * (i % 8)));
	return Guid(bytes);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.Context", Context, Object)

Context::Context(bool binary, IFileStore* fileStore, const Path& rootPath)
:	m_binary(binary)
,	m_fileStore(fileStore)
,	m_rootPath(rootPath)
,	m_resolvedRoot(resolveFolder(rootPath))
,	m_root(new RootFolder(rootPath))
,	m_databaseLock(new Mutex(lockGuidOf(rootPath)))
,	m_journal(new CommitJournal(rootPath, m_root))
{
}

Context::~Context() = default;

bool Context::isInside(const Path& path) const
{
	return staysInside(path, m_resolvedRoot);
}

bool Context::checkInside(const Path& path, const wchar_t* operation) const
{
	if (isInside(path))
		return true;
	log::error << operation << L" failed; \"" << path.getPathName() << L"\" leads out of the database folder" << Endl;
	return false;
}

void Context::addPendingCreation(const std::wstring& instancePath, LocalInstance* instance)
{
	std::lock_guard<std::mutex> lock(m_pendingLock);
	m_pendingCreations.emplace(instancePath, instance);
}

void Context::removePendingCreation(const std::wstring& instancePath, LocalInstance* instance)
{
	std::lock_guard<std::mutex> lock(m_pendingLock);
	// Several instances can be pending at one path, so the entry is matched by pointer; one that
	// is not listed changes nothing.
	auto range = m_pendingCreations.equal_range(instancePath);
	for (auto it = range.first; it != range.second; ++it)
	{
		if (it->second == instance)
		{
			m_pendingCreations.erase(it);
			return;
		}
	}
}

bool Context::handOverToPendingCreation(const std::wstring& instancePath, LocalInstance* asking, Transaction* transaction)
{
	// Done under the lock: an instance being destroyed leaves the list first, so one found here
	// stays whole until this returns.
	std::lock_guard<std::mutex> lock(m_pendingLock);
	auto range = m_pendingCreations.equal_range(instancePath);
	// Equal keys of a multimap stay in insertion order, so walking backwards meets the latest
	// first: with A, B and C added and C asking, B takes the actions.
	for (auto it = range.second; it != range.first;)
	{
		--it;
		if (it->second != asking)
			return it->second->takeOverActions(transaction);
	}
	return false;
}

}
