/*
 * Turns the connection string into a working folder database and takes it apart again on close.
 * create makes the root folder and then runs open, which builds the file store, the context, the
 * optional event bus and the root group, in that order, as each needs something built before it.
 * Members are assigned only after the last step that can fail, so a failed open leaves them as
 * they were. An interrupted commit is repaired before the root group is handed out.
 */
#include "Database/Local/LocalDatabase.h"

#include "Core/Io/FileSystem.h"
#include "Core/Log/Log.h"
#include "Core/System/Mutex.h"
#include "Database/ConnectionString.h"
#include "Database/Local/CommitJournal.h"
#include "Database/Local/DefaultFileStore.h"
#include "Database/Local/RootFolder.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.LocalDatabase", 0, LocalDatabase, IProviderDatabase)

bool LocalDatabase::create(const ConnectionString& connectionString)
{
	if (!connectionString.have(L"groupPath"))
		return false;

	const std::wstring groupPath = connectionString.get(L"groupPath");
	FileSystem& fileSystem = FileSystem::getInstance();
	if (!fileSystem.makeAllDirectories(fileSystem.getAbsolutePath(Path(groupPath))))
	{
		log::error << L"Unable to create physical group at \"" << groupPath << L"\"" << Endl;
		return false;
	}
	return open(connectionString);
}

bool LocalDatabase::open(const ConnectionString& connectionString)
{
	if (!connectionString.have(L"groupPath"))
		return false;

	FileSystem& fileSystem = FileSystem::getInstance();
	const Path rootPath = fileSystem.getAbsolutePath(Path(connectionString.get(L"groupPath")));
	const bool eventFile = connectionString.have(L"eventFile") ? ConnectionString::parseBoolean(connectionString.get(L"eventFile")) : true;
	const bool binary = connectionString.have(L"binary") ? ConnectionString::parseBoolean(connectionString.get(L"binary")) : false;

	if (!fileSystem.makeAllDirectories(rootPath))
	{
		log::error << L"Unable to ensure root group directory exist" << Endl;
		return false;
	}

	Ref<IFileStore> fileStore;
	if (!connectionString.have(L"fileStore"))
		fileStore = new DefaultFileStore();
	else
	{
		const std::wstring fileStoreType = connectionString.get(L"fileStore");
		const TypeInfo* type = TypeInfo::find(fileStoreType);
		// An unknown type name leaves fileStore null and is reported by the check below.
		if (type)
			fileStore = checkedCast<IFileStore>(type->createInstance());
		if (!fileStore)
		{
			log::error << L"Unable to create file store from \"" << fileStoreType << L"\"" << Endl;
			return false;
		}
	}

	if (!fileStore->create(connectionString))
	{
		log::error << L"Unable to create file store" << Endl;
		return false;
	}

	Ref<Context> context = new Context(binary, fileStore, rootPath);
	// From here on the file store has been created, so every failing return has to destroy it
	// first.
	if (!context->getRoot()->isOpen())
	{
		log::error << L"Unable to open root group directory" << Endl;
		fileStore->destroy();
		return false;
	}

	// A commit that a process left half done is repaired before anything reads the folder. Held
	// by someone, the lock belongs to a live commit, whose journal is its own: the next commit
	// here repairs, should that one die.
	Mutex& databaseLock = context->getDatabaseLock();
	// A timeout of zero only tries the lock, so opening never waits behind a running commit; the
	// release belongs inside the branch because only there is the lock held.
	if (databaseLock.wait(0))
	{
		context->getJournal()->recover(context);
		databaseLock.release();
	}

	Ref<LocalBus> bus;
	if (eventFile)
	{
		const Path eventPath(rootPath.getPathName() + L"/Events.shm");
		if (!fileSystem.makeAllDirectories(Path(eventPath.getPathOnly())))
		{
			log::error << L"Unable to ensure event file directory exist" << Endl;
			fileStore->destroy();
			return false;
		}
		bus = new LocalBus(eventPath.getPathName());
		log::debug << L"Using shared event file \"" << eventPath.getPathName() << L"\"" << Endl;
	}

	m_context = context;
	m_bus = bus;
	m_rootGroup = new LocalGroup(m_context, rootPath);
	return true;
}

void LocalDatabase::close()
{
	// The group goes first because it refers to the context, and the file store is destroyed while
	// the context can still reach it. The tests on the members let close run twice, or without a
	// successful open.
	m_rootGroup = nullptr;
	if (m_bus)
	{
		m_bus->detach();
		m_bus = nullptr;
	}
	if (m_context)
	{
		m_context->getFileStore()->destroy();
		m_context = nullptr;
	}
}

// Null when "eventFile" is false, and also before open and after close.
Ref<IProviderBus> LocalDatabase::getBus()
{
	return m_bus;
}

Ref<IProviderGroup> LocalDatabase::getRootGroup()
{
	return m_rootGroup;
}

}
