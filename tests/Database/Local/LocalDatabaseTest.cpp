/*
 * Runs the local database provider against real files in a temporary folder and checks both what
 * the calls return and what is left on disk. Tests go in through a Database, or straight to a
 * LocalDatabase when they need its groups, instances and transactions. Changes to an existing
 * instance follow one order: checkout, change, then commit or revert. Several tests open a second
 * connection to the same folder, so that what it reads must come from the files. The later tests
 * set hostile names, link files and symbolic links against the rule that nothing outside the
 * database folder is read or written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/FileSystem.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/Database.h"
#include "Database/Local/LocalDatabase.h"
#include "Database/Local/LocalFileLink.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/LocalInstanceMeta.h"
#include "Database/Local/LocalTestSupport.h"
#include "Database/ProviderTestSupport.h"

namespace korvane::db::localtest
{
namespace
{

using korvane::test::readFile;
using korvane::test::writeFile;

// Converts character by character, so only ASCII text survives; the callers pass names, options
// and formatted GUIDs.
std::string narrow(const std::wstring& text)
{
	return std::string(text.begin(), text.end());
}

// The length is passed explicitly because a GUID may contain zero bytes, which would otherwise end
// the string early.
std::string guidBytes(const Guid& guid)
{
	return std::string(reinterpret_cast<const char*>(guid.getData()), Guid::Size);
}

// The database lives in "db", one level below the temporary folder, which leaves room beside it
// for files that a test expects to stay untouched.
class LocalDatabaseTest : public ::testing::Test
{
protected:
	korvane::test::TempFolder m_folder;

	void SetUp() override
	{
		// A fatal failure in SetUp keeps the test body from running, so no test works on an
		// invalid folder.
		ASSERT_TRUE(m_folder.valid());
		forceLinkType(LocalDatabase::getClassTypeInfo());
	}

	std::string root(const std::string& name = "") const { return m_folder.native(name.empty() ? "db" : "db/" + name); }

	// The extra text is appended directly to the folder path, so it has to begin with a semicolon:
	// ";binary=yes" is a new option, while "binary=yes" would become part of the path.
	ConnectionString connection(const std::wstring& extra = L"") const
	{
		return ConnectionString(L"provider=korvane.db.LocalDatabase;groupPath=" + m_folder.wide("db") + extra);
	}

	// Returns null when the connection fails, so callers assert on the result before using it.
	// Without the create flag it opens the folder as it is, which is how a second connection is
	// made.
	Ref<Database> open(const std::wstring& extra = L"", bool create = false)
	{
		Ref<Database> database = new Database();
		if (!(create ? database->create(connection(extra)) : database->open(connection(extra))))
			return nullptr;
		return database;
	}

	// Bypasses Database, so a test can call the provider's own interface and see its refusals
	// directly.
	Ref<LocalDatabase> openProvider(const std::wstring& extra = L"")
	{
		Ref<LocalDatabase> provider = new LocalDatabase();
		if (!provider->open(connection(extra)))
			return nullptr;
		return provider;
	}




	//! Props/Crate with an object and the streams Data and Mips.
	Guid makeCrate(Database* database)
	{
		// The GUID is chosen here and handed in, so that tests can compare it with what the files
		// and later connections report.
		Guid guid;
		guid.create();
		Ref<Instance> instance = database->createInstance(L"Props/Crate", CifDefault, &guid);
		EXPECT_TRUE(instance);
		// The method returns a value, so it cannot use the fatal ASSERT macros; it checks by hand
		// and returns a default GUID instead of going on with a null instance.
		if (!instance)
			return Guid();
		EXPECT_TRUE(instance->setObject(makeThing(7, L"wood")));
		EXPECT_TRUE(writeData(instance, L"Data", "abc"));
		EXPECT_TRUE(writeData(instance, L"Mips", "xyz"));
		EXPECT_TRUE(instance->commit());
		return guid;
	}
};

TEST_F(LocalDatabaseTest, CommitWritesTheFilesInEitherFormAndASecondConnectionReadsThem)
{
	for (const bool binary : { false, true })
	{
		SCOPED_TRACE(binary ? "binary" : "xml");
		// Both rounds use the same folder; without this the second would start with the files of
		// the first.
		std::filesystem::remove_all(root());
		const std::wstring form = binary ? L";binary=yes" : L"";

		Ref<Database> database = open(form, true);
		ASSERT_TRUE(database);
		const Guid guid = makeCrate(database);

		// The comparison depends on order: '.' sorts before '_', so the object and meta files come
		// ahead of the data files.
		const std::vector<std::string> expected = { "Props/Crate.xdi", "Props/Crate.xdm", "Props/Crate_Data.xdd", "Props/Crate_Mips.xdd" };
		EXPECT_EQ(names(root()), expected);
		EXPECT_EQ(readFile(root("Props/Crate_Data.xdd")), "abc");
		EXPECT_EQ(readFile(root("Props/Crate_Mips.xdd")), "xyz");

		const std::string meta = readFile(root("Props/Crate.xdm"));
		const std::string object = readFile(root("Props/Crate.xdi"));
		// The comparison with "<?xml" must be true exactly when the form is not binary, so one
		// line covers both rounds. Meta and object file have to take the same form.
		EXPECT_EQ(meta.compare(0, 5, "<?xml") == 0, !binary);
		EXPECT_EQ(object.compare(0, 5, "<?xml") == 0, !binary);
		EXPECT_NE(meta.find("test.db.Thing"), std::string::npos);
		EXPECT_NE(object.find("wood"), std::string::npos);
		// The binary form holds the GUID as raw bytes and the XML form as formatted text, so each
		// needs its own search.
		if (binary)
			EXPECT_NE(meta.find(guidBytes(guid)), std::string::npos);
		else
		{
			EXPECT_NE(meta.find(narrow(guid.format())), std::string::npos);
			EXPECT_NE(meta.find("<primaryType>test.db.Thing</primaryType>"), std::string::npos);
		}

		// The first connection is still open here, so a commit has to be readable by others
		// without closing the database that made it.
		Ref<Database> second = open(form);
		ASSERT_TRUE(second);
		Ref<Instance> seen = second->getInstanceByPath(L"Props/Crate");
		ASSERT_TRUE(seen);
		EXPECT_EQ(seen->getGuid(), guid);
		EXPECT_EQ(seen->getPrimaryTypeName(), L"test.db.Thing");
		Ref<test::Thing> read = checkedCast<test::Thing>(seen->getObject());
		ASSERT_TRUE(read);
		EXPECT_EQ(read->number, 7);
		EXPECT_EQ(read->text, L"wood");
		std::vector<std::wstring> dataNames;
		EXPECT_EQ(seen->getDataNames(dataNames), 2u);
		EXPECT_EQ(dataNames, (std::vector<std::wstring>{ L"Data", L"Mips" }));
		EXPECT_EQ(readData(seen, L"Mips"), "xyz");
		// Looking up by GUID and by path must lead to the same instance.
		EXPECT_EQ(second->getInstance(guid), seen);

		second->close();
		database->close();
	}
}

TEST_F(LocalDatabaseTest, RenameRevertAndRemoveChangeExactlyTheInstanceFiles)
{
	Ref<Database> database = open(L"", true);
	ASSERT_TRUE(database);
	const Guid guid = makeCrate(database);
	Ref<Instance> instance = database->getInstanceByPath(L"Props/Crate");
	ASSERT_TRUE(instance);

	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->setName(L"Box"));
	ASSERT_TRUE(instance->commit());
	EXPECT_EQ(instance->getName(), L"Box");
	// The rename has to carry all four files along; a leftover under the old name would make this
	// list longer.
	EXPECT_EQ(names(root()), (std::vector<std::string>{ "Props/Box.xdi", "Props/Box.xdm", "Props/Box_Data.xdd", "Props/Box_Mips.xdd" }));
	EXPECT_EQ(readFile(root("Props/Box_Data.xdd")), "abc");
	{
		Ref<Database> second = open();
		ASSERT_TRUE(second);
		Ref<Instance> seen = second->getInstanceByPath(L"Props/Box");
		ASSERT_TRUE(seen);
		EXPECT_EQ(seen->getGuid(), guid);
		EXPECT_FALSE(second->getInstanceByPath(L"Props/Crate"));
		second->close();
	}

	// Taken after the rename, so the revert below is measured against the committed state of Box,
	// contents included.
	const auto before = snapshot(root());
	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->setObject(makeThing(8, L"steel")));
	ASSERT_TRUE(writeData(instance, L"Data", "changed"));
	ASSERT_TRUE(instance->revert());
	EXPECT_EQ(snapshot(root()), before);

	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->remove());
	ASSERT_TRUE(instance->commit());
	// The removal takes the instance's files but leaves the group's folder, which the next line
	// checks separately because the list of names is empty even though that folder exists.
	EXPECT_TRUE(names(root()).empty());
	EXPECT_TRUE(std::filesystem::is_directory(root("Props")));
	EXPECT_FALSE(database->getInstance(guid));
	database->close();
}

TEST_F(LocalDatabaseTest, ProviderFollowsTheConnectionString)
{
	{
		// Neither connection string has a groupPath: open and create both fail, and do so without
		// logging anything.
		korvane::test::LogCapture errors;
		Ref<LocalDatabase> provider = new LocalDatabase();
		EXPECT_FALSE(provider->open(ConnectionString(L"binary=yes")));
		EXPECT_FALSE(provider->create(ConnectionString(L"binary=yes")));
		EXPECT_TRUE(errors.lines().empty());
	}

	struct Case
	{
		const wchar_t* extra;
		bool bus;
	};
	// A missing eventFile option means the bus is on. The value "TRUE" shows that upper case is
	// accepted, and both "no" and "0" turn it off.
	for (const Case& c : { Case{ L"", true }, Case{ L";eventFile=TRUE", true }, Case{ L";eventFile=no", false }, Case{ L";eventFile=0", false } })
	{
		Ref<LocalDatabase> provider = openProvider(c.extra);
		ASSERT_TRUE(provider);
		EXPECT_EQ(provider->getBus() != nullptr, c.bus) << narrow(c.extra);
		provider->close();
	}
	// No line of this test creates the folder, so opening the provider must have done it.
	EXPECT_TRUE(std::filesystem::is_directory(root()));

	korvane::test::LogCapture errors;
	Ref<LocalDatabase> provider = new LocalDatabase();
	// The name given is that of a stored object type, not of a file store, so opening fails and
	// the log tells which name was at fault.
	EXPECT_FALSE(provider->open(connection(L";fileStore=test.db.Thing")));
	EXPECT_EQ(errors.lines(), (std::vector<std::wstring>{ L"Unable to create file store from \"test.db.Thing\"" }));
}

TEST_F(LocalDatabaseTest, ListingFindsInstancesByMetaFilesAndGroupsByFolders)
{
	std::filesystem::create_directories(root("Props"));
	Ref<LocalInstanceMeta> meta = new LocalInstanceMeta();
	Guid guid;
	guid.create();
	meta->setGuid(guid);
	meta->addBlob(L"Data");
	ASSERT_TRUE(writeObjectFile(meta, Path(m_folder.wide("db/Crate.xdm")), false));
	// Written in binary while Crate is XML, so one listing has to read both forms. The name ends
	// at the first dot: "Rock.old.xdm" is listed as "Rock".
	ASSERT_TRUE(writeObjectFile(meta, Path(m_folder.wide("db/Rock.old.xdm")), true));
	writeFile(root("Crate.xdi"), "<?xml");
	writeFile(root("Crate_Data.xdd"), "data");
	// Neither this backup nor the orphaned object file below has a meta file of its own, so the
	// listing must pass over both.
	writeFile(root("Crate.xdi~"), "backup");
	writeFile(root("Orphan.xdi"), "object without meta");

	Ref<LocalDatabase> provider = openProvider(L";eventFile=no");
	ASSERT_TRUE(provider);
	Ref<IProviderGroup> rootGroup = provider->getRootGroup();

	RefArray<IProviderGroup> groups;
	ASSERT_TRUE(rootGroup->getChildGroups(groups));
	ASSERT_EQ(groups.size(), 1u);
	EXPECT_EQ(groups[0]->getName(), L"Props");

	RefArray<IProviderInstance> instances;
	ASSERT_TRUE(rootGroup->getChildInstances(instances));
	std::vector<std::wstring> instanceNames;
	for (IProviderInstance* instance : instances)
		instanceNames.push_back(instance->getName());
	EXPECT_EQ(instanceNames, (std::vector<std::wstring>{ L"Crate", L"Rock" }));
	std::vector<std::wstring> dataNames;
	// The data name comes from the blob recorded in the meta file. Both instances were given the
	// same GUID, and the provider lists both rather than dropping a duplicate.
	EXPECT_EQ(instances[0]->getDataNames(dataNames), 1u);
	EXPECT_EQ(instances[0]->getGuid(), guid);
	EXPECT_EQ(instances[1]->getGuid(), guid);

	// Five bytes decide the form, and an object file shorter than that holds nothing.
	const TypeInfo* serializerType = nullptr;
	writeFile(root("Crate.xdi"), "<?xm");
	EXPECT_FALSE(instances[0]->readObject(serializerType));

	EXPECT_FALSE(rootGroup->createGroup(L"Props"));
	// A plain file also occupies a name, so a group cannot be created over it.
	EXPECT_FALSE(rootGroup->createGroup(L"Crate.xdi"));
	// This is no database file, yet it is enough to keep the group from being removed, so foreign
	// files are not deleted along with a group.
	writeFile(root("Props/file.txt"), "x");
	EXPECT_FALSE(groups[0]->remove());
	EXPECT_TRUE(std::filesystem::is_directory(root("Props")));
	provider->close();
}

TEST_F(LocalDatabaseTest, CreatedInstanceIsInItsCreationTransactionUntilCommitted)
{
	Ref<LocalDatabase> provider = openProvider(L";eventFile=no");
	ASSERT_TRUE(provider);
	Guid guid;
	guid.create();
	// Creation opens the transaction itself, which is why opening another is refused. Until the
	// commit the instance has no valid GUID and the folder holds no files.
	Ref<IProviderInstance> instance = provider->getRootGroup()->createInstance(L"Tree", guid);
	ASSERT_TRUE(instance);
	EXPECT_FALSE(instance->getGuid().isValid());
	EXPECT_FALSE(instance->openTransaction());
	EXPECT_TRUE(names(root()).empty());

	ASSERT_TRUE(instance->commitTransaction());
	EXPECT_EQ(instance->getGuid(), guid);
	// No object was written before the commit, so the primary type is empty and only the meta file
	// appears on disk.
	EXPECT_EQ(instance->getPrimaryTypeName(), L"");
	// Closing succeeds once. After that there is no open transaction, and renaming, removing and
	// writing are each refused.
	EXPECT_TRUE(instance->closeTransaction());
	EXPECT_FALSE(instance->closeTransaction());
	EXPECT_FALSE(instance->setName(L"Bush"));
	EXPECT_FALSE(instance->remove());
	const TypeInfo* serializerType = nullptr;
	EXPECT_FALSE(instance->writeObject(L"test.db.Thing", serializerType));
	EXPECT_FALSE(instance->writeData(L"Data"));
	EXPECT_EQ(names(root()), (std::vector<std::string>{ "Tree.xdm" }));
	provider->close();
}

TEST_F(LocalDatabaseTest, HostileNamesAreRefusedAndNothingOutsideTheRootIsTouched)
{
	Ref<Database> database = open(L";eventFile=no", true);
	ASSERT_TRUE(database);
	Ref<Instance> crate = database->getInstance(makeCrate(database));
	ASSERT_TRUE(crate);
	writeFile(m_folder.native("outside.xdm"), "keep");
	// Covers the whole temporary folder and not only the database, so a file created or changed
	// beside "db" would show up as well.
	const auto before = snapshot(m_folder.native());

	Ref<IProviderGroup> rootGroup;
	{
		Ref<LocalDatabase> provider = openProvider(L";eventFile=no");
		ASSERT_TRUE(provider);
		rootGroup = provider->getRootGroup();
	}

	Guid guid;
	guid.create();
	// The names cover steps to other folders, both kinds of slash, a drive prefix and a variable
	// in $(...) form.
	for (const wchar_t* name : { L"../x", L"a/b", L"a\\b", L"c:x", L"$(HOME)", L"..", L"." , L"../outside" })
	{
		SCOPED_TRACE(narrow(name));
		korvane::test::LogCapture errors;
		EXPECT_FALSE(rootGroup->createInstance(name, guid));
		EXPECT_FALSE(rootGroup->createGroup(name));
		ASSERT_TRUE(crate->checkout());
		EXPECT_FALSE(crate->setName(name));
		EXPECT_FALSE(crate->writeData(name));
		// The refused calls leave nothing pending, so the commit succeeds, and the final
		// comparison of snapshots shows that it changed no file.
		EXPECT_TRUE(crate->commit());
		// One error for each refused call: creating an instance, creating a group, renaming, and
		// writing data.
		EXPECT_EQ(errors.lines().size(), 4u);
	}
	EXPECT_FALSE(database->createInstance(L"../x"));
	EXPECT_FALSE(database->createInstance(L"Props/$(HOME)"));

	auto after = snapshot(m_folder.native());
	EXPECT_EQ(after, before);
	database->close();
}

TEST_F(LocalDatabaseTest, TheCommitJournalsNameIsNoGroupOrInstanceName)
{
	Ref<Database> database = open(L";eventFile=no", true);
	ASSERT_TRUE(database);
	Ref<Instance> crate = database->getInstance(makeCrate(database));
	ASSERT_TRUE(crate);
	Ref<LocalDatabase> provider = openProvider(L";eventFile=no");
	ASSERT_TRUE(provider);
	Ref<IProviderGroup> rootGroup = provider->getRootGroup();
	Ref<IProviderGroup> other = rootGroup->createGroup(L"Other");
	ASSERT_TRUE(other);

	Guid guid;
	guid.create();
	// The second spelling differs only in case, so the reserved name has to be compared without
	// regard to case. An entry of that name in the root would stand where commits keep their
	// journal.
	for (const wchar_t* name : { L"Commit.journal~", L"COMMIT.Journal~" })
	{
		SCOPED_TRACE(narrow(name));
		korvane::test::LogCapture errors;
		EXPECT_FALSE(rootGroup->createGroup(name));
		EXPECT_FALSE(rootGroup->createInstance(name, guid));
		EXPECT_FALSE(other->rename(name));
		ASSERT_TRUE(crate->checkout());
		EXPECT_FALSE(crate->setName(name));
		EXPECT_TRUE(crate->revert());
		// One error for each of the four refusals; the revert adds none.
		EXPECT_EQ(errors.lines().size(), 4u);
	}
	EXPECT_FALSE(database->createGroup(L"Commit.journal~"));
	EXPECT_FALSE(std::filesystem::exists(root("Commit.journal~")));

	// Commits still have their journal.
	ASSERT_TRUE(crate->checkout());
	ASSERT_TRUE(crate->setObject(makeThing(8, L"oak")));
	EXPECT_TRUE(crate->commit());
	EXPECT_EQ(crate->getObject<test::Thing>()->number, 8);
	provider->close();
	database->close();
}

TEST_F(LocalDatabaseTest, LinksOnlyReachInsideTheRootFolder)
{
	std::filesystem::create_directories(root("Shared"));
	std::filesystem::create_directories(root("Group"));
	Ref<LocalInstanceMeta> meta = new LocalInstanceMeta();
	Guid guid;
	guid.create();
	meta->setGuid(guid);
	ASSERT_TRUE(writeObjectFile(meta, Path(m_folder.wide("db/Shared/Rock.xdm")), false));
	// A copy of a valid meta file, so that a link to it can only be refused for where it lies and
	// not for what it contains.
	writeFile(m_folder.native("Outside.xdm"), readFile(root("Shared/Rock.xdm")));

	struct Case
	{
		const char* file;
		std::wstring target;
		bool listed;
	};
	// The .xil files link to instances and the .xgl files to groups. "Up.xil" starts with the
	// database folder's own path, but its two steps up from db/Shared end beside db, so comparing
	// the beginning of the text would not be enough.
	const Case cases[] = {
		{ "Rock.xil", m_folder.wide("db/Shared/Rock.xdm"), true },
		{ "Passwd.xil", L"/etc/passwd", false },
		{ "Outside.xil", m_folder.wide("Outside.xdm"), false },
		{ "Up.xil", m_folder.wide("db/Shared/../../Outside.xdm"), false },
		{ "Home.xil", L"$(HOME)/Rock.xdm", false },
		{ "Shared.xgl", m_folder.wide("db/Shared"), true },
		{ "Etc.xgl", L"/etc", false },
		{ "Volume.xgl", L"c:/etc", false },
	};
	for (const Case& c : cases)
	{
		Ref<LocalFileLink> link = new LocalFileLink();
		link->setPath(c.target);
		ASSERT_TRUE(writeObjectFile(link, Path(m_folder.wide(std::string("db/Group/") + c.file)), false));
	}
	// Names a path would read as another place never name an entry.
	writeFile(root("Group/$(HOME).xdm"), readFile(root("Shared/Rock.xdm")));
	writeFile(root("Group/c:x.xdm"), readFile(root("Shared/Rock.xdm")));

	Ref<LocalDatabase> provider = openProvider(L";eventFile=no");
	ASSERT_TRUE(provider);
	RefArray<IProviderGroup> groups;
	ASSERT_TRUE(provider->getRootGroup()->getChildGroups(groups));
	Ref<IProviderGroup> group;
	for (IProviderGroup* candidate : groups)
	{
		if (candidate->getName() == L"Group")
			group = candidate;
	}
	ASSERT_TRUE(group);

	// Starts after the provider and the group are opened, so the count below covers just the
	// listing of this group.
	korvane::test::LogCapture errors;
	RefArray<IProviderInstance> instances;
	ASSERT_TRUE(group->getChildInstances(instances));
	// Only the link to Shared/Rock.xdm yields an instance; the two oddly named meta files hold
	// valid content but are left out.
	ASSERT_EQ(instances.size(), 1u);
	EXPECT_EQ(instances[0]->getName(), L"Rock");
	EXPECT_EQ(instances[0]->getGuid(), guid);

	RefArray<IProviderGroup> linkedGroups;
	ASSERT_TRUE(group->getChildGroups(linkedGroups));
	ASSERT_EQ(linkedGroups.size(), 1u);
	EXPECT_EQ(linkedGroups[0]->getName(), L"Shared");
	// Four refused instance links (Passwd, Outside, Up, Home) and two refused group links (Etc,
	// Volume).
	EXPECT_EQ(errors.lines().size(), 6u);
	provider->close();
}


TEST_F(LocalDatabaseTest, SymbolicLinksThatLeadOutOfTheFolderAreNeitherFollowedNorWritten)
{
	Ref<Database> database = open(L";eventFile=no;binary=yes", true);
	ASSERT_TRUE(database);
	makeCrate(database);

	// Beside the database folder, files that look like its own.
	std::filesystem::create_directories(m_folder.native("outside"));
	Ref<LocalInstanceMeta> meta = new LocalInstanceMeta();
	Guid guid;
	guid.create();
	meta->setGuid(guid);
	// The meta file is valid and has a GUID found nowhere inside the database, so finding that
	// GUID later would prove that a link out had been followed.
	ASSERT_TRUE(writeObjectFile(meta, Path(m_folder.wide("outside/Rock.xdm")), true));
	writeFile(m_folder.native("outside/Rock_Data.xdd"), "secret");
	writeFile(m_folder.native("outside/victim"), "untouched");
	writeFile(m_folder.native("outside/backup"), "untouched");
	std::filesystem::create_directories(root("Group"));

	// A linked folder, a linked instance file, a link file passing through the linked folder, a
	// data file and a backup linked out; and a linked folder that stays inside.
	std::filesystem::create_directory_symlink(m_folder.native("outside"), root("Linked"));
	std::filesystem::create_symlink(m_folder.native("outside/Rock.xdm"), root("Props/Rock.xdm"));
	Ref<LocalFileLink> link = new LocalFileLink();
	// As text this path lies inside the database folder; it leaves only through the symbolic link
	// "Linked", so the check has to resolve links.
	link->setPath(m_folder.wide("db/Linked/Rock.xdm"));
	ASSERT_TRUE(writeObjectFile(link, Path(m_folder.wide("db/Group/Through.xil")), true));
	std::filesystem::remove(root("Props/Crate_Data.xdd"));
	std::filesystem::create_symlink(m_folder.native("outside/victim"), root("Props/Crate_Data.xdd"));
	std::filesystem::create_symlink(m_folder.native("outside/backup"), root("Props/Crate.xdi~"));
	std::filesystem::create_directory_symlink(root("Props"), root("Mirror"));
	const auto outside = snapshot(m_folder.native("outside"));

	korvane::test::LogCapture errors;
	Ref<Database> second = open(L";eventFile=no;binary=yes");
	ASSERT_TRUE(second);
	EXPECT_FALSE(second->getGroup(L"Linked"));
	EXPECT_FALSE(second->getInstanceByPath(L"Props/Rock"));
	EXPECT_FALSE(second->getInstanceByPath(L"Group/Rock"));
	EXPECT_FALSE(second->getInstance(guid));
	EXPECT_TRUE(second->getInstanceByPath(L"Mirror/Crate"));
	const std::vector<std::wstring> listing = errors.lines();
	// Three listing errors and one link error. Mirror leads to Props, so the linked Rock.xdm is
	// met twice, once under each path.
	EXPECT_EQ(listing.size(), 4u);
	for (const std::string file : { "Linked", "Props/Rock.xdm", "Mirror/Rock.xdm" })
		EXPECT_NE(std::find(listing.begin(), listing.end(), L"Local group listing failed; \"" + m_folder.wide("db/" + file) + L"\" leads out of the database folder"), listing.end()) << file;
	EXPECT_NE(std::find(listing.begin(), listing.end(), L"Local instance link failed; \"" + m_folder.wide("db/Linked/Rock.xdm") + L"\" leads out of the database folder"), listing.end());

	// Neither read nor written through: the data file, the backup.
	Ref<Instance> crate = second->getInstanceByPath(L"Props/Crate");
	ASSERT_TRUE(crate);
	EXPECT_FALSE(crate->readData(L"Data"));
	ASSERT_TRUE(crate->checkout());
	// Writing succeeds because the change is only pending; the linked data file is refused at the
	// commit, and the revert then clears the way for the next attempt.
	ASSERT_TRUE(writeData(crate, L"Data", "through the link"));
	EXPECT_FALSE(crate->commit());
	ASSERT_TRUE(crate->revert());
	ASSERT_TRUE(crate->checkout());
	// This time the object file itself is an ordinary file, but its backup name, Crate.xdi~, is a
	// link out, and that alone must make the commit fail.
	ASSERT_TRUE(crate->setObject(makeThing(8, L"through the backup")));
	EXPECT_FALSE(crate->commit());
	ASSERT_TRUE(crate->revert());
	EXPECT_EQ(snapshot(m_folder.native("outside")), outside);
	// The object from makeCrate is still there, so the failed commits did not damage the instance
	// either.
	EXPECT_EQ(crate->getObject<test::Thing>()->number, 7);

	second->close();
	database->close();
}

TEST_F(LocalDatabaseTest, AStepInAPathIsRefusedBeforeAnyGroupIsMade)
{
	Ref<Database> database = open(L";eventFile=no", true);
	ASSERT_TRUE(database);
	// Here "a" is a valid group name, and checking the path piece by piece would have created it
	// before reaching the step. The whole path is therefore checked first.
	EXPECT_FALSE(database->createInstance(L"a/../../x"));
	EXPECT_FALSE(database->createInstance(L"b/./x"));
	EXPECT_FALSE(database->createInstance(L"c/.."));
	EXPECT_FALSE(database->createGroup(L"d/.."));
	EXPECT_TRUE(names(root()).empty());
	// The list of names does not show empty folders, so the folder itself is checked for a group
	// left behind.
	EXPECT_TRUE(std::filesystem::is_empty(root()));
	EXPECT_FALSE(database->getGroup(L"a"));

	// A trailing slash names no instance, yet the groups before it are made.
	EXPECT_FALSE(database->createInstance(L"e/"));
	EXPECT_TRUE(database->getGroup(L"e"));
	database->close();
}

}
}
