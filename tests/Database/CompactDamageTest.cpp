/*
 * Damages a compact database file, then checks that opening it fails with a logged error or gives
 * a tree that can be read to the end. makeValidFile() builds a file through Database, while
 * writeIndex() stores a hand-made registry through BlockFile, both at the same path in the test's
 * folder. The tests change bytes or registry entries and mostly hand the result to opens(), which
 * opens, walks and closes it. Byte positions follow the header: the block count at 8, from 12 on
 * records of three 32-bit values (id, offset, size), and block bytes from 65548.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/Compact/BlockFile.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/Compact/CompactRegistry.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "CompactTestSupport.h"

namespace korvane::db
{
namespace
{

using test::readFile;
using test::writeFile;
using compacttest::le32;
using compacttest::readAll;

//! Reads every object and stream of the tree, as a user of a damaged but opened database would.
size_t walk(Group* group)
{
	// Counts the group itself, then its instances and the groups below: the file of
	// makeValidFile() gives 1 root + 3 groups + 12 instances = 16. The recursion ends only on a
	// tree without cycles, so it relies on open having refused a group that lists itself or its
	// parent.
	size_t visited = 1;
	for (auto it = group->childInstancesBegin(); it != group->childInstancesEnd(); ++it)
	{
		Instance* instance = *it;
		instance->getObject();
		std::vector<std::wstring> names;
		instance->getDataNames(names);
		for (const std::wstring& name : names)
		{
			if (Ref<IStream> stream = instance->readData(name))
			{
				readAll(stream);
				stream->close();
			}
		}
		++visited;
	}
	for (auto it = group->childGroupsBegin(); it != group->childGroupsEnd(); ++it)
		visited += walk(*it);
	return visited;
}

class CompactDamageTest : public ::testing::Test
{
protected:
	test::TempFolder m_folder;

	void SetUp() override
	{
		ASSERT_TRUE(m_folder.valid());
		forceLinkType(CompactDatabase::getClassTypeInfo());
	}

	std::string native() const { return m_folder.native("damaged.compact"); }

	ConnectionString connection(bool readOnly) const
	{
		return ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + m_folder.wide("damaged.compact") +
			(readOnly ? L";readOnly=1" : L""));
	}

	//! A database of several groups and instances with objects and streams of a few KiB each.
	std::string makeValidFile()
	{
		// Twelve instances in three groups hold an object and a stream each, so with the index the
		// file has 12 * 2 + 1 = 25 blocks. The streams grow from 2000 to 7500 bytes, 57000 in all;
		// tests below rely on these numbers.
		Ref<Database> database = new Database();
		EXPECT_TRUE(database->create(connection(false)));
		for (int32_t i = 0; i < 12; ++i)
		{
			const std::wstring path = L"group" + std::to_wstring(i % 3) + L"/instance" + std::to_wstring(i);
			Ref<Instance> instance = database->createInstance(path);
			// EXPECT, not ASSERT: the fatal macros return without a value, which does not compile
			// in a function that returns a string.
			EXPECT_TRUE(instance && instance->checkout());
			Ref<CompactBlockEntry> object = new CompactBlockEntry();
			object->setBlockId(uint32_t(i));
			EXPECT_TRUE(instance->setObject(object));
			Ref<IStream> stream = instance->writeData(L"Data");
			const std::string data(size_t(2000 + 500 * i), char('a' + i));
			EXPECT_TRUE(stream && stream->write(data.data(), int32_t(data.size())) == int32_t(data.size()));
			stream->close();
			EXPECT_TRUE(instance->commit());
		}
		database->close();
		return readFile(native());
	}

	//! Whether the file opens; a failure must come with an error line and leave nothing open.
	bool opens(bool readOnly)
	{
		test::LogCapture errors;
		Ref<Database> database = new Database();
		const bool opened = database->open(connection(readOnly));
		if (opened)
		{
			EXPECT_GT(walk(database->getRootGroup()), 0u);
			database->close();
			// Checked after the walk and the close, so an error line from any of the three steps
			// counts against a successful open.
			EXPECT_TRUE(errors.lines().empty());
		}
		else
		{
			EXPECT_FALSE(errors.lines().empty());
			EXPECT_EQ(nullptr, database->getRootGroup().ptr());
			database->close();
		}
		return opened;
	}

	//! Writes an object (an index, or not) as block 1 of a new file.
	void writeIndex(ISerializable* registry)
	{
		// create() starts the file over on each call, so the first id handed out is 1 again, the
		// block where the database looks for its index. A failed ASSERT leaves only this helper,
		// not the test that called it.
		Ref<BlockFile> blockFile = new BlockFile();
		ASSERT_TRUE(blockFile->create(Path(m_folder.wide("damaged.compact")), false));
		ASSERT_EQ(1u, blockFile->newBlockId());
		Ref<IStream> stream = blockFile->writeStream(1);
		ASSERT_TRUE(stream);
		BinarySerializer serializer(stream);
		ASSERT_TRUE(serializer.writeObject(registry));
		stream->close();
		blockFile->close();
	}
};

TEST_F(CompactDamageTest, FileTruncatedAtEvery4KiBFailsToOpen)
{
	const std::string valid = makeValidFile();
	ASSERT_GT(valid.size(), 65548u + 40000u);

	// Sizes 0, 4096, 8192 and so on give an empty file, cuts inside the header and cuts among the
	// blocks. The index is the last copy in the file, so each cut loses at least part of it.
	for (size_t size = 0; size < valid.size(); size += 4096)
	{
		writeFile(native(), valid.substr(0, size));
		EXPECT_FALSE(opens(true)) << size;
		EXPECT_FALSE(opens(false)) << size;
	}
	writeFile(native(), valid.substr(0, valid.size() - 1));
	EXPECT_FALSE(opens(true));

	writeFile(native(), valid);
	EXPECT_TRUE(opens(true));
}

TEST_F(CompactDamageTest, RandomBytesInTheHeaderFailTheOpen)
{
	const std::string valid = makeValidFile();
	const uint32_t count = le32(valid, 8);
	ASSERT_EQ(25u, count);

	// The fixed seed repeats the same damage on each run, so the round number in a failure message
	// is enough to find the case again.
	std::mt19937 random(5489);
	for (int round = 0; round < 60; ++round)
	{
		std::string bytes = valid;
		if (round % 2 == 0)
		{
			// The whole table, count included.
			for (size_t at = 8; at < 12 + 12 * count; ++at)
				bytes[at] = char(random());
		}
		else
		{
			// Sixteen bytes anywhere in the header, each changed.
			for (int i = 0; i < 16; ++i)
			{
				// Only 12 + 12 * 25 = 312 header bytes are in use, so a draw usually lands in the
				// unused rest of the table, and open has to refuse changed bytes there too. The
				// XOR value lies between 1 and 255, never 0, so a hit alters the byte.
				const size_t at = random() % 65548;
				bytes[at] = char(uint8_t(bytes[at]) ^ uint8_t(1 + random() % 255));
			}
		}
		writeFile(native(), bytes);
		EXPECT_FALSE(opens(true)) << "round " << round;
	}
}

TEST_F(CompactDamageTest, RandomBytesInTheIndexFailTheOpenOrLeaveASoundTree)
{
	const std::string valid = makeValidFile();
	// Block 1, the index, is the last copy in the file.
	ASSERT_EQ(1u, le32(valid, 12));
	const size_t indexOffset = le32(valid, 16);
	const size_t indexSize = le32(valid, 20);
	ASSERT_EQ(valid.size(), indexOffset + indexSize);

	std::mt19937 random(1234);
	int failed = 0;
	for (int round = 0; round < 40; ++round)
	{
		std::string bytes = valid;
		for (size_t at = indexOffset; at < bytes.size(); ++at)
			bytes[at] = char(random());
		writeFile(native(), bytes);
		EXPECT_FALSE(opens(true)) << "whole index, round " << round;

		// A run of damaged bytes somewhere inside: names may change, anything else must fail cleanly.
		bytes = valid;
		const size_t start = indexOffset + random() % indexSize;
		for (size_t at = start; at < std::min(bytes.size(), start + 24); ++at)
			bytes[at] = char(random());
		writeFile(native(), bytes);
		// Both results are accepted for a single round, since opens() itself checks the tree or
		// the error line. The check after the loop asks only that some rounds failed.
		if (!opens(true))
			++failed;
	}
	EXPECT_GT(failed, 0);
}

TEST_F(CompactDamageTest, RecordOutsideTheFileFailsOnlyItsOwnObjectOrStream)
{
	const std::string valid = makeValidFile();
	const uint32_t count = le32(valid, 8);
	ASSERT_EQ(1u, le32(valid, 12));

	// The index's record pointing past the end: the database is refused.
	{
		std::string bytes = valid;
		// Byte 16 is the offset field of the first record, 12 + 4. An offset equal to the file
		// size puts even the block's first byte outside the file.
		compacttest::putLe32(bytes, 16, uint32_t(bytes.size()));
		writeFile(native(), bytes);
		EXPECT_FALSE(opens(true));
	}

	// Any other record pointing past the end fails only what it holds, with an error line.
	for (uint32_t record = 1; record < count; ++record)
	{
		std::string bytes = valid;
		compacttest::putLe32(bytes, 12 + 12 * record + 4, uint32_t(bytes.size()));
		writeFile(native(), bytes);

		test::LogCapture errors;
		Ref<Database> database = new Database();
		ASSERT_TRUE(database->open(connection(true))) << record;
		size_t unreadable = 0;
		size_t read = 0;
		std::function<void(Group*)> visit = [&](Group* group) {
			for (auto it = group->childInstancesBegin(); it != group->childInstancesEnd(); ++it)
			{
				Instance* instance = *it;
				(instance->getObject() ? read : unreadable) += 1;
				Ref<IStream> stream = instance->readData(L"Data");
				// 2000 bytes is the shortest stream makeValidFile() writes, so a stream that opens
				// but comes back shorter counts as unreadable.
				if (stream && readAll(stream).size() >= 2000)
					++read;
				else
					++unreadable;
				if (stream)
					stream->close();
			}
			for (auto it = group->childGroupsBegin(); it != group->childGroupsEnd(); ++it)
				visit(*it);
		};
		visit(database->getRootGroup());
		database->close();
		// 12 objects and 12 streams make 24 reads: one is lost and 23 succeed, whichever record
		// was moved.
		EXPECT_EQ(1u, unreadable) << record;
		EXPECT_EQ(23u, read) << record;
		EXPECT_FALSE(errors.lines().empty()) << record;
	}
}

TEST_F(CompactDamageTest, IndexWithAnUnsoundTreeFailsToOpen)
{
	struct Case
	{
		const char* name;
		std::function<void(CompactRegistry&)> damage;
	};
	// Each entry breaks one rule of a sound tree: there is a root, a group or instance is listed
	// in one place, no entry is null, and a block id is neither used twice nor equal to 1, the
	// index's own.
	const Case cases[] = {
		{ "no root", [](CompactRegistry& r) { r.setRootGroup(nullptr); } },
		{ "root lists itself", [](CompactRegistry& r) { r.getRootGroup()->getChildGroups().push_back(r.getRootGroup()); } },
		{ "group lists its parent", [](CompactRegistry& r) {
			r.getRootGroup()->getChildGroups()[0]->getChildGroups().push_back(r.getRootGroup());
		} },
		{ "group in two places", [](CompactRegistry& r) {
			CompactGroupEntry* a = r.getRootGroup()->getChildGroups()[0];
			r.getRootGroup()->getChildGroups()[1]->getChildGroups().push_back(a);
		} },
		{ "instance in two groups", [](CompactRegistry& r) {
			CompactInstanceEntry* i = r.getRootGroup()->getChildGroups()[0]->getChildInstances()[0];
			r.getRootGroup()->getChildInstances().push_back(i);
		} },
		{ "null group", [](CompactRegistry& r) { r.getRootGroup()->getChildGroups().push_back(nullptr); } },
		{ "null instance", [](CompactRegistry& r) { r.getRootGroup()->getChildInstances().push_back(nullptr); } },
		{ "null data block", [](CompactRegistry& r) {
			r.getRootGroup()->getChildGroups()[0]->getChildInstances()[0]->getDataBlocks()[L"x"] = nullptr;
		} },
		{ "block shared by two streams", [](CompactRegistry& r) {
			CompactInstanceEntry* i = r.getRootGroup()->getChildGroups()[0]->getChildInstances()[0];
			i->getDataBlocks()[L"copy"] = i->getObjectBlock();
		} },
		{ "two entries of one block id", [](CompactRegistry& r) {
			// In the case above two names share one entry. Here two separate entries both carry id
			// 2, so comparing entries by address would not find the clash.
			CompactInstanceEntry* i = r.getRootGroup()->getChildGroups()[0]->getChildInstances()[0];
			Ref<CompactBlockEntry> twin = r.createBlockEntry();
			twin->setBlockId(i->getObjectBlock()->getBlockId());
			i->getDataBlocks()[L"twin"] = twin;
		} },
		{ "stream in the index block", [](CompactRegistry& r) {
			r.getRootGroup()->getChildGroups()[0]->getChildInstances()[0]->getObjectBlock()->setBlockId(1);
		} },
	};

	for (const Case& c : cases)
	{
		// Root with groups "a" (holding instance "i" with an object block 2) and "b".
		Ref<CompactRegistry> registry = new CompactRegistry();
		Ref<CompactGroupEntry> root = registry->createGroupEntry();
		root->setName(L"#Root");
		registry->setRootGroup(root);
		for (const wchar_t* name : { L"a", L"b" })
		{
			Ref<CompactGroupEntry> group = registry->createGroupEntry();
			group->setName(name);
			root->getChildGroups().push_back(group);
		}
		Ref<CompactInstanceEntry> instance = registry->createInstanceEntry();
		instance->setName(L"i");
		Ref<CompactBlockEntry> objectBlock = registry->createBlockEntry();
		objectBlock->setBlockId(2);
		instance->setObjectBlock(objectBlock);
		root->getChildGroups()[0]->getChildInstances().push_back(instance);

		writeIndex(registry);
		// The undamaged tree has to open first, so that the later failure can only come from the
		// one change. writeIndex() stores block 1 alone; block 2 has no bytes in the file, and
		// opens() still expects no error line.
		EXPECT_TRUE(opens(false)) << "before " << c.name;

		c.damage(*registry);
		writeIndex(registry);
		EXPECT_FALSE(opens(true)) << c.name;
		EXPECT_FALSE(opens(false)) << c.name;
		registry->dismantle();
	}
}

TEST_F(CompactDamageTest, IndexBlockMissingOrOfAnotherClassFailsToOpen)
{
	{
		Ref<BlockFile> blockFile = new BlockFile();
		ASSERT_TRUE(blockFile->create(Path(m_folder.wide("damaged.compact")), false));
		blockFile->close();
	}
	EXPECT_FALSE(opens(true));

	// Block 1 now exists and holds a complete object, but a group entry instead of a registry, so
	// finding the block is not enough for the open to succeed.
	Ref<CompactGroupEntry> notAnIndex = new CompactGroupEntry();
	writeIndex(notAnIndex);
	EXPECT_FALSE(opens(true));
}

TEST_F(CompactDamageTest, GroupsNestNoDeeperThanTheLimit)
{
	// Depth counts levels below the root: if the limit were 3, a root with three nested groups
	// would be sound and a fourth level would not. The two values lie on either side of the limit.
	for (const uint32_t depth : { CompactRegistry::MaxGroupDepth, CompactRegistry::MaxGroupDepth + 1 })
	{
		Ref<CompactRegistry> registry = new CompactRegistry();
		Ref<CompactGroupEntry> group = registry->createGroupEntry();
		registry->setRootGroup(group);
		for (uint32_t i = 0; i < depth; ++i)
		{
			Ref<CompactGroupEntry> child = registry->createGroupEntry();
			group->getChildGroups().push_back(child);
			group = child;
		}
		std::wstring reason;
		// The reason has to be filled exactly when the tree is refused, and stay empty when it is
		// accepted.
		EXPECT_EQ(depth <= CompactRegistry::MaxGroupDepth, registry->isSound(1, reason)) << depth;
		EXPECT_EQ(depth <= CompactRegistry::MaxGroupDepth, reason.empty()) << depth;
		registry->dismantle();
	}
}

}
}
