/*
 * Checks the compact database from three sides: through the Database front end, through the
 * CompactDatabase provider directly, and by reading the file's bytes at fixed header positions.
 * Many tests write a database with createDatabase() and addInstance(), close it and open it again,
 * so that what they see comes from the file and not from memory. SyncLogVolume and SyncLogStream
 * wrap the process's own files to record the order of writes and flushes. The fixture keeps to one
 * path in its temporary folder, and creating a database there starts the file over.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/FileSystem.h"
#include "Core/Io/NativeVolume.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/Compact/BlockFile.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/Compact/CompactRegistry.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "CompactTestSupport.h"

namespace korvane::db::compacttest
{

// The name given here is the one the database reports as an instance's primary type, so the layout
// test compares against the same string. Changing one means changing the other.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.db.compact.Sample", 0, compacttest::Sample, ISerializable)

namespace
{

using test::readFile;
using test::writeFile;

std::string binaryForm(ISerializable* object)
{
	// Gives the bytes an object block is expected to hold. It uses BinarySerializer, the type the
	// provider names for its objects, so tests can compare blocks and work out offsets without
	// hard-coded sizes.
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	BinarySerializer serializer(stream);
	EXPECT_TRUE(serializer.writeObject(object));
	const std::vector<uint8_t>& bytes = stream->getBuffer();
	return std::string(bytes.begin(), bytes.end());
}

Ref<Sample> makeSample(int32_t number, const std::wstring& text)
{
	Ref<Sample> sample = new Sample();
	sample->number = number;
	sample->text = text;
	return sample;
}

/*! The process's own files under the volume "synclog", each write and each flush of a writable
 * stream noted in order: 'H' a write at the file's start (the header), 'B' one elsewhere (block
 * bytes), 'S' a flush, which brings the file to the disk.
 */
class SyncLogVolume : public IVolume
{
public:
	static SyncLogVolume& mounted()
	{
		// A function-local static is initialised once even when threads race for it, so the volume
		// is mounted a single time and then shared by the tests of the process. Notes therefore
		// carry over until take() clears them.
		static Ref<SyncLogVolume> volume = [] {
			Ref<SyncLogVolume> made = new SyncLogVolume();
			FileSystem::getInstance().mount(made, L"synclog");
			return made;
		}();
		return *volume;
	}

	//! The notes since the last call, runs of 'B' taken as one.
	std::string take()
	{
		std::lock_guard<std::mutex> lock(m_lock);
		std::string notes;
		for (char note : m_notes)
		{
			// Only a 'B' directly after another 'B' is dropped: BBHBBS comes back as BHBS. How
			// many writes a block takes does not matter, while a repeated header or flush still
			// shows.
			if (note != 'B' || notes.empty() || notes.back() != 'B')
				notes += note;
		}
		m_notes.clear();
		return notes;
	}

	void note(char what)
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_notes += what;
	}

	// Apart from the description and open(), the calls go straight to the native volume rooted at
	// "/", so a path behind the "synclog:" prefix names the same file as it does without it.
	std::wstring getDescription() override { return L"synclog"; }
	Ref<File> get(const Path& path) override { return m_native->get(path); }
	int32_t find(const Path& mask, RefArray<File>& files) override { return m_native->find(mask, files); }
	bool modify(const Path& path, uint32_t flags) override { return m_native->modify(path, flags); }
	Ref<IStream> open(const Path& path, uint32_t mode) override;
	bool exist(const Path& path) override { return m_native->exist(path); }
	bool remove(const Path& path) override { return m_native->remove(path); }
	bool makeDirectory(const Path& path) override { return m_native->makeDirectory(path); }
	bool removeDirectory(const Path& path) override { return m_native->removeDirectory(path); }
	bool renameDirectory(const Path& path, const std::wstring& newName) override { return m_native->renameDirectory(path, newName); }
	bool setCurrentDirectory(const Path& path) override { return m_native->setCurrentDirectory(path); }
	Path getCurrentDirectory() const override { return m_native->getCurrentDirectory(); }

private:
	Ref<IVolume> m_native = new NativeVolume(Path(L"/"));
	// Guards m_notes, which streams append to through note() while a test may drain it with
	// take().
	std::mutex m_lock;
	std::string m_notes;
};

class SyncLogStream : public IStream
{
public:
	explicit SyncLogStream(IStream* stream) : m_stream(stream) {}

	void close() override { m_stream->close(); }
	bool canRead() override { return m_stream->canRead(); }
	bool canWrite() override { return m_stream->canWrite(); }
	bool canSeek() override { return m_stream->canSeek(); }
	int32_t tell() override { return m_stream->tell(); }
	int32_t available() override { return m_stream->available(); }
	int32_t seek(SeekOriginType origin, int32_t offset) override { return m_stream->seek(origin, offset); }
	int32_t read(void* block, int32_t count) override { return m_stream->read(block, count); }

	int32_t write(const void* block, int32_t count) override
	{
		// The position has to be asked before the write, which moves it. Block bytes start at
		// 65548, so position 0 can only mean the header. A header written in several pieces would
		// show as 'H' followed by 'B'.
		SyncLogVolume::mounted().note(m_stream->tell() == 0 ? 'H' : 'B');
		return m_stream->write(block, count);
	}

	void flush() override
	{
		// A flush of a stream that cannot write brings nothing to the disk, so it leaves no note
		// and cannot blur the expected strings.
		if (m_stream->canWrite())
			SyncLogVolume::mounted().note('S');
		m_stream->flush();
	}

private:
	Ref<IStream> m_stream;
};

// Defined after SyncLogStream because creating one needs the complete class. A failed open stays
// null instead of becoming a wrapper around nothing, so callers see the failure as usual.
Ref<IStream> SyncLogVolume::open(const Path& path, uint32_t mode)
{
	Ref<IStream> stream = m_native->open(path, mode);
	return stream ? new SyncLogStream(stream) : nullptr;
}

class CompactDatabaseTest : public ::testing::Test
{
protected:
	test::TempFolder m_folder;

	void SetUp() override
	{
		ASSERT_TRUE(m_folder.valid());
		// Connection strings name the provider only as text, so this call is where the fixture
		// refers to the class itself to have its type available.
		forceLinkType(CompactDatabase::getClassTypeInfo());
	}

	std::string native() const { return m_folder.native("content.compact"); }

	ConnectionString connection(const std::wstring& extra = L"") const
	{
		return ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + m_folder.wide("content.compact") + extra);
	}

	Ref<Database> createDatabase()
	{
		// A failure comes back as null, which callers test with ASSERT_TRUE. The helper cannot use
		// the fatal macros itself, as it returns a value.
		Ref<Database> database = new Database();
		if (!database->create(connection()))
			return nullptr;
		return database;
	}

	Ref<Database> openDatabase(const std::wstring& extra = L"")
	{
		Ref<Database> database = new Database();
		if (!database->open(connection(extra)))
			return nullptr;
		return database;
	}

	//! The provider itself, for what the front end does not show (block ids).
	Ref<CompactDatabase> openProvider(bool readOnly)
	{
		// Opened without a Database in front of it, the provider gives access through getContext()
		// to the block file and the registry. The caller closes it.
		Ref<CompactDatabase> provider = new CompactDatabase();
		if (!provider->open(connection(readOnly ? L";readOnly=1" : L"")))
			return nullptr;
		return provider;
	}

	//! Creates an instance with an object and, when given, a "Data" stream, and commits it.
	Ref<Instance> addInstance(Database* database, const std::wstring& path, ISerializable* object, const std::string* data)
	{
		// The instance has to be checked out before its object or streams are written, and
		// commit() comes last. The object is written before the stream, so in a new database the
		// first instance gets block 2 for its object and block 3 for "Data". Any failing step
		// gives null, with no commit.
		Ref<Instance> instance = database->createInstance(path);
		if (!instance || !instance->checkout())
			return nullptr;
		if (object && !instance->setObject(object))
			return nullptr;
		if (data)
		{
			Ref<IStream> stream = instance->writeData(L"Data");
			if (!stream || !writeAll(stream, *data))
				return nullptr;
		}
		return instance->commit() ? instance : nullptr;
	}
};

TEST_F(CompactDatabaseTest, InstanceWithObjectAndStreamReadsBackFromTheFileAsLaidOut)
{
	// The space after \x03 ends the hex escape; without it the 'e' of "end" would be read as
	// another hex digit. The control bytes show that a stream is stored as raw bytes.
	const std::string data = "stream bytes \x01\x02\x03 end";
	Ref<Sample> sample = makeSample(4711, L"ball \x00e9 \xd83d\xde00");
	Guid guid;
	{
		Ref<Database> database = createDatabase();
		ASSERT_TRUE(database);
		Ref<Instance> instance = addInstance(database, L"a/b", sample, &data);
		ASSERT_TRUE(instance);
		guid = instance->getGuid();
		database->close();
	}

	// Header: magic, version, blocks 1 (index), 2 (object), 3 (stream); copies in write order.
	const std::string bytes = readFile(native());
	const std::string object = binaryForm(sample);
	ASSERT_GT(bytes.size(), 65548u);
	EXPECT_EQ("KLBK", bytes.substr(0, 4));
	EXPECT_EQ(1u, le32(bytes, 4));
	ASSERT_EQ(3u, le32(bytes, 8));
	// One row per record: id, offset, size. Records are in id order while the copies lie in write
	// order, object, stream, index. With an object of 100 bytes and the 20 bytes of data, the
	// object is at 65548, the stream at 65648 and the index at 65668, running to the end of the
	// file.
	const uint32_t expected[3][3] = {
		{ 1, uint32_t(65548 + object.size() + data.size()), uint32_t(bytes.size() - 65548 - object.size() - data.size()) },
		{ 2, 65548, uint32_t(object.size()) },
		{ 3, uint32_t(65548 + object.size()), uint32_t(data.size()) },
	};
	for (int i = 0; i < 3; ++i)
	{
		for (int j = 0; j < 3; ++j)
			EXPECT_EQ(expected[i][j], le32(bytes, 12 + 12 * i + 4 * j)) << "record " << i << " field " << j;
	}
	// Three records end at 12 + 3 * 12 = 48; the rest of the header up to the first block has to
	// be zero.
	EXPECT_EQ(std::string(65548 - 48, '\0'), bytes.substr(48, 65548 - 48));
	EXPECT_EQ(object, bytes.substr(65548, object.size()));
	EXPECT_EQ(data, bytes.substr(65548 + object.size(), data.size()));

	Ref<Database> database = openDatabase(L";readOnly=true");
	ASSERT_TRUE(database);
	EXPECT_EQ(L"#Root", database->getRootGroup()->getName());
	Ref<Instance> instance = database->getInstanceByPath(L"a/b");
	ASSERT_TRUE(instance);
	EXPECT_EQ(guid, instance->getGuid());
	EXPECT_EQ(L"test.db.compact.Sample", instance->getPrimaryTypeName());
	// Both lookups have to give the same Instance object, not two objects for one entry.
	EXPECT_EQ(instance.ptr(), database->getInstance(guid).ptr());

	Ref<Sample> read = checkedCast<Sample>(instance->getObject());
	ASSERT_TRUE(read);
	EXPECT_EQ(4711, read->number);
	EXPECT_EQ(sample->text, read->text);
	EXPECT_EQ(object, binaryForm(read));

	Ref<IStream> stream = instance->readData(L"Data");
	ASSERT_TRUE(stream);
	EXPECT_EQ(data, readAll(stream));
	stream->close();
	database->close();
	// Opening read-only, reading and closing must leave the file as it was, byte for byte.
	EXPECT_EQ(bytes, readFile(native()));
}

TEST_F(CompactDatabaseTest, DatabaseClosedWithoutChangesOpensAgain)
{
	// Nothing is added, yet close() has to leave a file with an index that holds the root group,
	// or the open below would have nothing to read.
	Ref<Database> created = createDatabase();
	ASSERT_TRUE(created);
	created->close();

	Ref<Database> database = openDatabase();
	ASSERT_TRUE(database);
	EXPECT_EQ(L"#Root", database->getRootGroup()->getName());
	EXPECT_EQ(database->getRootGroup()->childGroupsBegin(), database->getRootGroup()->childGroupsEnd());
	EXPECT_EQ(database->getRootGroup()->childInstancesBegin(), database->getRootGroup()->childInstancesEnd());
	database->close();
}

TEST_F(CompactDatabaseTest, UnchangedDatabaseIsNotWrittenAtClose)
{
	Ref<Database> created = createDatabase();
	ASSERT_TRUE(created);
	ASSERT_TRUE(addInstance(created, L"a/b", makeSample(1, L"x"), nullptr));
	created->close();
	const std::string before = readFile(native());

	Ref<Database> database = openDatabase();
	ASSERT_TRUE(database);
	// The database is open for writing here, and reading an object must not count as a change that
	// makes close() write the index again.
	ASSERT_TRUE(database->getInstanceByPath(L"a/b")->getObject());
	database->close();
	EXPECT_EQ(before, readFile(native()));
}

TEST_F(CompactDatabaseTest, EveryChangeOfTheIndexReachesTheFile)
{
	// Plain function pointers are enough because the lambdas capture nothing. A change works on a
	// reopened database, and its check runs on another one opened afterwards.
	struct Case
	{
		const char* name;
		bool (*change)(Database* database);
		bool (*check)(Database* database);
	};
	// Instances are changed between checkout() and commit(), while groups are renamed or removed
	// directly. Removing group "a" also covers a group that still holds an instance, and removing
	// instance "b" must leave its group in place. The last case keeps the path and changes the
	// type name recorded for the instance.
	const Case cases[] = {
		{ "new group", [](Database* d) { return bool(d->createGroup(L"a/c")); },
			[](Database* d) { return bool(d->getGroup(L"a/c")); } },
		{ "group renamed", [](Database* d) { return d->getGroup(L"a")->rename(L"z"); },
			[](Database* d) { return d->getGroup(L"a") == nullptr && d->getInstanceByPath(L"z/b") != nullptr; } },
		{ "instance renamed", [](Database* d) {
				Ref<Instance> i = d->getInstanceByPath(L"a/b");
				return i->checkout() && i->setName(L"c") && i->commit();
			},
			[](Database* d) { return d->getInstanceByPath(L"a/b") == nullptr && d->getInstanceByPath(L"a/c") != nullptr; } },
		{ "instance removed", [](Database* d) {
				Ref<Instance> i = d->getInstanceByPath(L"a/b");
				return i->checkout() && i->remove() && i->commit();
			},
			[](Database* d) { return d->getInstanceByPath(L"a/b") == nullptr && d->getGroup(L"a") != nullptr; } },
		{ "group removed", [](Database* d) { return d->getGroup(L"a")->remove(); },
			[](Database* d) { return d->getGroup(L"a") == nullptr; } },
		{ "stream added", [](Database* d) {
				Ref<Instance> i = d->getInstanceByPath(L"a/b");
				return i->checkout() && writeAll(i->writeData(L"More"), "more") && i->commit();
			},
			[](Database* d) {
				Ref<IStream> s = d->getInstanceByPath(L"a/b")->readData(L"More");
				return s && readAll(s) == "more";
			} },
		{ "object of another type", [](Database* d) {
				Ref<Instance> i = d->getInstanceByPath(L"a/b");
				Ref<CompactBlockEntry> other = new CompactBlockEntry();
				return i->checkout() && i->setObject(other) && i->commit();
			},
			[](Database* d) { return d->getInstanceByPath(L"a/b")->getPrimaryTypeName() == L"korvane.db.CompactBlockEntry"; } },
	};

	for (const Case& c : cases)
	{
		// Each case starts from a new file holding only "a/b", so the change of one case cannot
		// help the next one pass.
		Ref<Database> created = createDatabase();
		ASSERT_TRUE(created);
		ASSERT_TRUE(addInstance(created, L"a/b", makeSample(1, L"x"), nullptr));
		created->close();

		Ref<Database> changed = openDatabase();
		ASSERT_TRUE(changed);
		ASSERT_TRUE(c.change(changed)) << c.name;
		changed->close();

		// The check sees only what reached the file: the database that made the change is closed,
		// and this one is read anew.
		Ref<Database> database = openDatabase(L";readOnly=yes");
		ASSERT_TRUE(database) << c.name;
		EXPECT_TRUE(c.check(database)) << c.name;
		database->close();
	}
}

TEST_F(CompactDatabaseTest, ReadOnlyFlagKeepsTheFileUnchanged)
{
	struct Case
	{
		const wchar_t* extra;
		bool readOnly;
	};
	// The key matches in any letter case and with spaces around it, as "READONLY = 2" shows.
	// "true", "yes" and numbers other than 0 such as 1 and 2 switch the flag on; "0", "no", "on"
	// and a missing key leave it off.
	const Case cases[] = {
		{ L";readOnly=TRUE", true }, { L";readOnly=Yes", true }, { L";readOnly=1", true }, { L";READONLY = 2", true },
		{ L";readOnly=0", false }, { L";readOnly=no", false }, { L"", false }, { L";readOnly=on", false },
	};
	for (const Case& c : cases)
	{
		Ref<Database> created = createDatabase();
		ASSERT_TRUE(created);
		created->close();
		const std::string before = readFile(native());

		Ref<Database> database = openDatabase(c.extra);
		ASSERT_TRUE(database);
		// Creating a group succeeds in both modes. With the flag set the change lives only in
		// memory and is dropped at close; without it the file must differ afterwards, which the
		// comparison below checks in both directions.
		ASSERT_TRUE(database->createGroup(L"x"));
		database->close();
		EXPECT_EQ(c.readOnly, before == readFile(native()));
	}
}

TEST_F(CompactDatabaseTest, InstanceWithoutObjectHasNoObjectAndNoType)
{
	Ref<Database> created = createDatabase();
	ASSERT_TRUE(created);
	// The instance is never checked out or committed; creating it is enough for it to reach the
	// index, with no object block behind it.
	ASSERT_TRUE(created->createInstance(L"empty"));
	created->close();

	Ref<Database> database = openDatabase();
	ASSERT_TRUE(database);
	Ref<Instance> instance = database->getInstanceByPath(L"empty");
	ASSERT_TRUE(instance);
	EXPECT_EQ(L"/empty", instance->getPath());
	EXPECT_EQ(nullptr, instance->getObject().ptr());
	EXPECT_EQ(L"", instance->getPrimaryTypeName());
	database->close();
}

TEST_F(CompactDatabaseTest, DataNamesAreAppendedInAscendingOrder)
{
	Ref<Database> database = createDatabase();
	ASSERT_TRUE(database);
	Ref<Instance> instance = database->createInstance(L"i");
	ASSERT_TRUE(instance && instance->checkout());
	// "Data" is written twice but stays one stream, so three names result. They sort by character
	// code, which puts capitals first: B, Data, data.
	for (const wchar_t* name : { L"data", L"Data", L"B", L"Data" })
		ASSERT_TRUE(writeAll(instance->writeData(name), "x"));
	ASSERT_TRUE(instance->commit());

	std::vector<std::wstring> names{ L"before" };
	// The names are added behind what the vector already holds, and the result is the vector's new
	// size: 1 + 3 = 4, not the number added.
	EXPECT_EQ(4u, instance->getDataNames(names));
	EXPECT_EQ((std::vector<std::wstring>{ L"before", L"B", L"Data", L"data" }), names);
	EXPECT_EQ(nullptr, instance->readData(L"DATA").ptr());
	database->close();
}

TEST_F(CompactDatabaseTest, RewrittenObjectKeepsItsBlockAndBothCopies)
{
	Ref<Database> database = createDatabase();
	ASSERT_TRUE(database);
	Ref<Instance> instance = addInstance(database, L"i", makeSample(1, L"first"), nullptr);
	ASSERT_TRUE(instance);
	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->setObject(makeSample(2, L"second")));
	ASSERT_TRUE(instance->commit());
	database->close();

	const std::string first = binaryForm(makeSample(1, L"first"));
	const std::string second = binaryForm(makeSample(2, L"second"));
	const std::string bytes = readFile(native());
	// The second version is placed behind the first instead of over it, so both copies lie side by
	// side where the block bytes start.
	EXPECT_EQ(first + second, bytes.substr(65548, first.size() + second.size()));

	Ref<CompactDatabase> provider = openProvider(true);
	ASSERT_TRUE(provider);
	const std::vector<BlockFile::Block> blocks = provider->getContext()->getBlockFile()->getBlocks();
	ASSERT_EQ(2u, blocks.size());
	EXPECT_EQ(2u, blocks[1].id);
	// The block keeps id 2, but its record now points to the second copy: if the first took 80
	// bytes, the offset is 65628.
	EXPECT_EQ(int32_t(65548 + first.size()), blocks[1].offset);
	provider->close();
}

TEST_F(CompactDatabaseTest, RemovedInstanceGivesBackItsTopBlockId)
{
	Ref<Database> created = createDatabase();
	ASSERT_TRUE(created);
	const std::string data = "data";
	ASSERT_TRUE(addInstance(created, L"g/keep", makeSample(1, L"k"), nullptr));
	ASSERT_TRUE(addInstance(created, L"g/drop", makeSample(2, L"d"), &data));
	created->close();

	Ref<Database> database = openDatabase();
	ASSERT_TRUE(database);
	Ref<Instance> drop = database->getInstanceByPath(L"g/drop");
	ASSERT_TRUE(drop && drop->checkout() && drop->remove() && drop->commit());
	database->close();

	// Before the removal the ids were 1 for the index, 2 for the object of "keep", and 3 and 4 for
	// the object and stream of "drop". With the top two released, the next id handed out is 3 and
	// not 5.
	Ref<CompactDatabase> provider = openProvider(false);
	ASSERT_TRUE(provider);
	RefArray<IProviderGroup> groups;
	provider->getRootGroup()->getChildGroups(groups);
	ASSERT_EQ(1u, groups.size());
	RefArray<IProviderInstance> instances;
	groups[0]->getChildInstances(instances);
	ASSERT_EQ(1u, instances.size());
	EXPECT_EQ(L"keep", instances[0]->getName());
	// Blocks 3 (object) and 4 (stream) of the removed instance are gone.
	EXPECT_EQ(3u, provider->getContext()->getBlockFile()->newBlockId());
	// Just the object block of "keep" is left. The index occupies a block of the file too, but it
	// has no entry in the registry it contains.
	EXPECT_EQ(1u, provider->getContext()->getRegistry()->getBlockEntries().size());
	EXPECT_EQ(1u, provider->getContext()->getRegistry()->getInstanceEntries().size());
	provider->close();
}

TEST_F(CompactDatabaseTest, InstancesAreFoundByPathAndGuidAfterReopening)
{
	std::vector<std::pair<std::wstring, Guid>> made;
	{
		Ref<Database> database = createDatabase();
		ASSERT_TRUE(database);
		for (const wchar_t* path : { L"top", L"a/one", L"a/two", L"a/b/c/deep" })
		{
			// The number stored in a sample is the count of instances made before it, 0 for "top"
			// up to 3 for "a/b/c/deep", so it equals the position in made that the second loop
			// compares with.
			Ref<Instance> instance = addInstance(database, path, makeSample(int32_t(made.size()), path), nullptr);
			ASSERT_TRUE(instance);
			made.emplace_back(instance->getPath(), instance->getGuid());
		}
		database->close();
	}

	Ref<Database> database = openDatabase(L";readOnly=1");
	ASSERT_TRUE(database);
	for (size_t i = 0; i < made.size(); ++i)
	{
		Ref<Instance> byGuid = database->getInstance(made[i].second);
		ASSERT_TRUE(byGuid) << i;
		EXPECT_EQ(made[i].first, byGuid->getPath());
		EXPECT_EQ(byGuid.ptr(), database->getInstanceByPath(made[i].first).ptr());
		Ref<Sample> sample = database->getObjectReadOnly<Sample>(made[i].second);
		ASSERT_TRUE(sample);
		EXPECT_EQ(int32_t(i), sample->number);
	}
	database->close();
}

TEST_F(CompactDatabaseTest, ReplacedInstanceIsGoneAfterReopening)
{
	Guid replacedGuid;
	{
		Ref<Database> database = createDatabase();
		ASSERT_TRUE(database);
		Ref<Instance> old = addInstance(database, L"a/b", makeSample(1, L"old"), nullptr);
		ASSERT_TRUE(old);
		replacedGuid = old->getGuid();
		// The two flags together put a new instance at the old path under the old guid, so the
		// guid saved above has to lead to the new object after reopening.
		Ref<Instance> fresh = database->createInstance(L"a/b", CifReplaceExisting | CifKeepExistingGuid);
		ASSERT_TRUE(fresh && fresh->checkout() && fresh->setObject(makeSample(2, L"new")) && fresh->commit());
		database->close();
	}

	Ref<Database> database = openDatabase();
	ASSERT_TRUE(database);
	Ref<Group> group = database->getGroup(L"a");
	ASSERT_TRUE(group);
	// A replaced entry left in the index would show here as a second child of the group.
	EXPECT_EQ(1, group->childInstancesEnd() - group->childInstancesBegin());
	Ref<Sample> sample = database->getObjectReadOnly<Sample>(replacedGuid);
	ASSERT_TRUE(sample);
	EXPECT_EQ(2, sample->number);
	database->close();
}

TEST_F(CompactDatabaseTest, ProviderObjectsFailAfterTheirRemoval)
{
	Ref<CompactDatabase> provider = new CompactDatabase();
	ASSERT_TRUE(provider->create(connection()));
	Ref<IProviderGroup> group = provider->getRootGroup()->createGroup(L"g");
	ASSERT_TRUE(group);
	Ref<IProviderInstance> instance = group->createInstance(L"i", Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}"));
	ASSERT_TRUE(instance);
	// Filled by writeObject(), which tells the caller which serializer the object is to be written
	// with.
	const TypeInfo* serializerType = nullptr;
	ASSERT_TRUE(writeAll(instance->writeObject(L"x", serializerType), "object"));
	EXPECT_EQ(&BinarySerializer::getClassTypeInfo(), serializerType);

	// The test still holds a reference, so the object outlives its entry. From here on its getters
	// have to give empty results, its setters false and its streams null, and none of them may
	// reach the removed entry.
	ASSERT_TRUE(instance->remove());
	EXPECT_EQ(L"", instance->getName());
	EXPECT_FALSE(instance->getGuid().isValid());
	EXPECT_EQ(L"", instance->getPrimaryTypeName());
	EXPECT_FALSE(instance->setName(L"n"));
	EXPECT_FALSE(instance->setGuid(Guid()));
	EXPECT_FALSE(instance->remove());
	EXPECT_EQ(nullptr, instance->readObject(serializerType).ptr());
	EXPECT_EQ(nullptr, instance->writeObject(L"x", serializerType).ptr());
	EXPECT_EQ(nullptr, instance->readData(L"d").ptr());
	EXPECT_EQ(nullptr, instance->writeData(L"d").ptr());
	std::vector<std::wstring> names;
	EXPECT_EQ(0u, instance->getDataNames(names));
	// The front end commits a removal: the transaction calls still answer.
	EXPECT_TRUE(instance->commitTransaction());
	EXPECT_TRUE(instance->closeTransaction());

	RefArray<IProviderInstance> instances;
	group->getChildInstances(instances);
	EXPECT_EQ(0u, instances.size());

	// The group is empty by now. After its own removal it follows the same rule as the instance,
	// and it must not create children that no tree would contain.
	ASSERT_TRUE(group->remove());
	EXPECT_EQ(L"", group->getName());
	EXPECT_FALSE(group->rename(L"n"));
	EXPECT_FALSE(group->remove());
	EXPECT_EQ(nullptr, group->createGroup(L"c").ptr());
	EXPECT_EQ(nullptr, group->createInstance(L"c", Guid()).ptr());
	RefArray<IProviderGroup> groups;
	provider->getRootGroup()->getChildGroups(groups);
	EXPECT_EQ(0u, groups.size());

	EXPECT_EQ(nullptr, provider->getBus().ptr());
	provider->close();
	EXPECT_EQ(nullptr, provider->getContext());
}

TEST_F(CompactDatabaseTest, ConnectionWithoutFileNameFails)
{
	// Both ways in are tried. The other keys are valid, so it is the absent fileName that makes
	// them fail, and no root group may be left behind.
	for (const bool create : { true, false })
	{
		Ref<CompactDatabase> provider = new CompactDatabase();
		const ConnectionString connectionString(L"provider=korvane.db.CompactDatabase;readOnly=1");
		EXPECT_FALSE(create ? provider->create(connectionString) : provider->open(connectionString));
		EXPECT_EQ(nullptr, provider->getRootGroup().ptr());
	}
}

TEST_F(CompactDatabaseTest, FlushAlwaysWritesTheHeaderAfterEveryBlock)
{
	Ref<Database> database = new Database();
	ASSERT_TRUE(database->create(connection(L";flushAlways=true")));
	Ref<Instance> instance = database->createInstance(L"i");
	ASSERT_TRUE(instance && instance->checkout());
	// The instance has no object, so its stream takes block 2. The file is read while the database
	// is still open and before the commit, so what is found there was written along with the
	// block.
	ASSERT_TRUE(writeAll(instance->writeData(L"Data"), "abc"));

	// Block 1 (index, not yet written) and block 2 are in the header on disk already.
	const std::string bytes = readFile(native());
	ASSERT_EQ(2u, le32(bytes, 8));
	// The second record starts at 12 + 12 = 24: id 2 at 24, offset 65548 at 28 because no other
	// block bytes exist yet, and size 3 at 32 for "abc".
	EXPECT_EQ(2u, le32(bytes, 24));
	EXPECT_EQ(65548u, le32(bytes, 28));
	EXPECT_EQ(3u, le32(bytes, 32));
	ASSERT_TRUE(instance->commit());
	database->close();
}

TEST_F(CompactDatabaseTest, TheFileReachesTheDiskOncePerCommitAndAtCloseItsBlocksBeforeItsHeader)
{
	SyncLogVolume& volume = SyncLogVolume::mounted();
	for (const bool flushAlways : { false, true })
	{
		SCOPED_TRACE(flushAlways ? "flushAlways" : "default");
		const std::wstring text = L"fileName=synclog:" + m_folder.wide("content.compact") + (flushAlways ? L";flushAlways=yes" : L"");
		Ref<Database> database = new Database();
		ASSERT_TRUE(database->create(ConnectionString(L"provider=korvane.db.CompactDatabase;" + text)));
		// Drops the notes left by creating the database, so the first commit is compared with its
		// own writes alone.
		volume.take();

		// Each commit: object and stream bytes (and the header after each with flush-always), one flush.
		const std::string data = "bytes";
		for (int32_t i = 0; i < 3; ++i)
		{
			Ref<Instance> instance = database->createInstance(L"i" + std::to_wstring(i));
			ASSERT_TRUE(instance && instance->checkout() && instance->setObject(makeSample(i, L"x")));
			Ref<IStream> stream = instance->writeData(L"Data");
			ASSERT_TRUE(stream && writeAll(stream, data));
			ASSERT_TRUE(instance->commit());
			// With flush-always, object and stream are each followed by the header, and the commit
			// ends in one flush. By default the two blocks run together into a single 'B', with
			// neither header nor flush noted before the close.
			EXPECT_EQ(volume.take(), flushAlways ? "BHBHS" : "B");
		}

		// The index, to the disk, and only then the header that names it.
		database->close();
		// The first flush keeps the order on the disk: if the header arrived before the index, a
		// stop in between would leave a record pointing at bytes that are not there. The sequence
		// is the same in both modes.
		EXPECT_EQ(volume.take(), "BSHS");

		Ref<Database> reopened = new Database();
		ASSERT_TRUE(reopened->open(ConnectionString(L"provider=korvane.db.CompactDatabase;" + text)));
		for (int32_t i = 0; i < 3; ++i)
		{
			Ref<Instance> instance = reopened->getInstanceByPath(L"i" + std::to_wstring(i));
			ASSERT_TRUE(instance);
			EXPECT_EQ(instance->getObject<Sample>()->number, i);
		}
		reopened->close();
		// Nothing changed, nothing written.
		EXPECT_EQ(volume.take(), "");
	}
}

TEST_F(CompactDatabaseTest, StreamsAreReadFromSeveralThreadsWhileAnotherInstanceIsWritten)
{
	Ref<Database> database = createDatabase();
	ASSERT_TRUE(database);
	std::vector<Guid> guids;
	for (int32_t i = 0; i < 8; ++i)
	{
		// Each stream has its own length and letter, 1000 times 'a' for the first and 1007 times
		// 'h' for the last, so bytes from a wrong block or a short read cannot pass for the right
		// ones.
		const std::string data(size_t(1000 + i), char('a' + i));
		Ref<Instance> instance = addInstance(database, L"r/" + std::to_wstring(i), makeSample(i, L"r"), &data);
		ASSERT_TRUE(instance);
		guids.push_back(instance->getGuid());
	}
	// Checked out before the readers start and committed after they have ended, so its writes are
	// the only changes made while they run.
	Ref<Instance> written = database->createInstance(L"w");
	ASSERT_TRUE(written && written->checkout());

	std::atomic<int32_t> mismatches{ 0 };
	std::vector<std::thread> readers;
	for (int32_t t = 0; t < 4; ++t)
	{
		// t is captured by value because the loop goes on changing it while the threads run. The
		// rest is shared by reference: guids is no longer modified, and mismatches is atomic.
		readers.emplace_back([&, t] {
			for (int32_t round = 0; round < 30; ++round)
			{
				// Each reader starts one instance further on: in round 0 the four threads read
				// instances 0 to 3, and in round 7 they read 7, 0, 1 and 2.
				const size_t i = size_t(t + round) % guids.size();
				Ref<Instance> instance = database->getInstance(guids[i]);
				Ref<IStream> stream = instance ? instance->readData(L"Data") : nullptr;
				Ref<Sample> sample = instance ? checkedCast<Sample>(instance->getObject()) : nullptr;
				// A null stream or object counts as a mismatch as well, so a read that fails under
				// load is not passed over.
				if (!stream || !sample || readAll(stream) != std::string(1000 + i, char('a' + i)) || sample->number != int32_t(i))
					++mismatches;
				if (stream)
					stream->close();
			}
		});
	}
	for (int32_t round = 0; round < 30; ++round)
		EXPECT_TRUE(writeAll(written->writeData(L"Data"), std::string(size_t(100 + round), 'w')));
	// The threads refer to local variables of the test, so they have to be joined before the
	// counter is read and before those variables go away.
	for (std::thread& reader : readers)
		reader.join();
	EXPECT_EQ(0, mismatches.load());

	ASSERT_TRUE(written->commit());
	Ref<IStream> stream = written->readData(L"Data");
	ASSERT_TRUE(stream);
	// Each of the 30 writes replaces the stream before it; the last has 100 + 29 = 129 bytes, and
	// that is the one to be read back.
	EXPECT_EQ(std::string(129, 'w'), readAll(stream));
	stream->close();
	database->close();
}

}
}
