/*
 * Checks that a commit of the folder database takes effect as a whole or not at all. The tests
 * build the same small instance, record the files below the root, set a fault for one store call,
 * and expect a failed commit to bring back exactly the recorded files. Others let the commit
 * succeed and look at the files left over, or at the order of the store calls. The fault plan is
 * shared by the whole process, so it is reset around each test. Where the outcome must hold on
 * disk and not just in memory, a second database is opened on the same folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Database/Database.h"
#include "Database/Local/LocalDatabase.h"
#include "Database/Local/LocalTestSupport.h"
#include "Database/ProviderTestSupport.h"

namespace korvane::db::localtest
{
namespace
{

using korvane::test::readFile;

class LocalTransactionTest : public ::testing::Test
{
protected:
	korvane::test::TempFolder m_folder;
	Ref<Database> m_database;

	void SetUp() override
	{
		ASSERT_TRUE(m_folder.valid());
		forceLinkType(LocalDatabase::getClassTypeInfo());
		// The reset comes before the database is opened, so that neither a fault nor recorded
		// calls from an earlier test reach this one.
		FaultFileStore::plan() = FaultFileStore::Plan();
		m_database = open();
		ASSERT_TRUE(m_database);
	}

	void TearDown() override
	{
		if (m_database)
			m_database->close();
		FaultFileStore::plan() = FaultFileStore::Plan();
	}

	std::string root(const std::string& name = "") const { return m_folder.native(name.empty() ? "db" : "db/" + name); }

	Ref<Database> open()
	{
		Ref<Database> database = new Database();
		const std::wstring text = L"provider=korvane.db.LocalDatabase;eventFile=no;fileStore=test.db.FaultFileStore;groupPath=" + m_folder.wide("db");
		if (!database->create(ConnectionString(text)))
			return nullptr;
		return database;
	}



	// Leaves four files in Props: Crate.xdi, Crate.xdm, Crate_Data.xdd and Crate_Mips.xdd. The
	// expectations inside do not stop the caller, which gets null only when the instance could not
	// be created.
	Ref<Instance> makeCrate(uint32_t flags = CifDefault)
	{
		Ref<Instance> instance = m_database->createInstance(L"Props/Crate", flags);
		if (!instance)
			return nullptr;
		EXPECT_TRUE(instance->setObject(makeThing(7, L"wood")));
		EXPECT_TRUE(writeData(instance, L"Data", "abc"));
		EXPECT_TRUE(writeData(instance, L"Mips", "xyz"));
		EXPECT_TRUE(instance->commit());
		return instance;
	}

	// Sets a fault for the next matching store call only. The plan forgets it after one hit, so a
	// test that loops has to set it again.
	void fail(const wchar_t* hook, const wchar_t* suffix)
	{
		FaultFileStore::plan().failHook = hook;
		FaultFileStore::plan().failSuffix = suffix;
	}
};

TEST_F(LocalTransactionTest, ACommitFailingAnywhereLeavesExactlyThePreviousFiles)
{
	struct Case
	{
		const wchar_t* hook;
		const wchar_t* suffix;
		const wchar_t* failingAction;
	};
	// A rename shows up in the store as removals of the old names and additions of the new ones,
	// which is why the last two cases blame the same action.
	const Case cases[] = {
		{ L"edit", L"Crate.xdi", L"korvane.db.ActionWriteObject" },
		{ L"edit", L"Crate_Data.xdd", L"korvane.db.ActionWriteData" },
		{ L"add", L"Crate_New.xdd", L"korvane.db.ActionWriteData" },
		{ L"remove", L"Crate_Mips.xdd", L"korvane.db.ActionSetName" },
		{ L"add", L"Box.xdm", L"korvane.db.ActionSetName" },
	};

	Ref<Instance> instance = makeCrate();
	ASSERT_TRUE(instance);
	// Taken once for all five cases, so anything a failed round leaves behind also shows in the
	// rounds after it.
	const auto before = snapshot(root());

	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.hook, c.hook + wcslen(c.hook)) + " " + std::string(c.suffix, c.suffix + wcslen(c.suffix)));
		// Each round asks for the same changes: a new stream, another object, a changed stream and
		// a new name. Only the point at which the commit breaks differs.
		ASSERT_TRUE(instance->checkout());
		ASSERT_TRUE(writeData(instance, L"New", "fresh"));
		ASSERT_TRUE(instance->setObject(makeThing(9, L"steel")));
		ASSERT_TRUE(writeData(instance, L"Data", "changed"));
		ASSERT_TRUE(instance->setName(L"Box"));
		fail(c.hook, c.suffix);

		korvane::test::LogCapture errors;
		EXPECT_FALSE(instance->commit());
		const std::vector<std::wstring> lines = errors.lines();
		// The first message names the action that failed and the last one the commit as a whole.
		// Messages from the rollback may lie between them.
		ASSERT_GE(lines.size(), 2u);
		EXPECT_EQ(lines.front(), std::wstring(L"Transaction action ") + c.failingAction + L" failed; performing rollback");
		EXPECT_EQ(lines.back(), L"Instance commit failed; commitTransaction failed");
		EXPECT_EQ(snapshot(root()), before);
		// Dropping the pending changes lets the next round check the instance out again from the
		// same state.
		ASSERT_TRUE(instance->revert());
	}
}

TEST_F(LocalTransactionTest, SeveralStepsOnOneFileRestoreItsStateFromBeforeTheCommit)
{
	Ref<Instance> instance = makeCrate();
	ASSERT_TRUE(instance);
	const auto before = snapshot(root());

	// The primary type changes and a new stream is added: both rewrite the meta file.
	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->setObject(new test::SpecialThing()));
	ASSERT_TRUE(writeData(instance, L"New", "fresh"));
	ASSERT_TRUE(writeData(instance, L"Late", "late"));
	// The fault hits the stream that was written last, when earlier steps have already altered the
	// meta file. Going back by one step only would leave their changes in it.
	fail(L"add", L"Crate_Late.xdd");
	EXPECT_FALSE(instance->commit());
	EXPECT_EQ(snapshot(root()), before);
	ASSERT_TRUE(instance->revert());
	EXPECT_EQ(instance->getPrimaryTypeName(), L"test.db.Thing");
}

TEST_F(LocalTransactionTest, ReplacingAnInstanceIsOneCommitThatRestoresTheOldFilesOnFailure)
{
	Ref<Instance> old = makeCrate();
	ASSERT_TRUE(old);
	const Guid oldGuid = old->getGuid();
	const auto before = snapshot(root());

	Ref<Instance> replacement = m_database->createInstance(L"Props/Crate", CifReplaceExisting);
	ASSERT_TRUE(replacement);
	// Nothing of the replacement, and nothing of the removal, is on disk before the commit.
	EXPECT_EQ(snapshot(root()), before);
	ASSERT_TRUE(replacement->setObject(makeThing(1, L"new")));
	ASSERT_TRUE(writeData(replacement, L"Other", "other"));
	fail(L"add", L"Crate_Other.xdd");
	EXPECT_FALSE(replacement->commit());
	EXPECT_EQ(snapshot(root()), before);
	ASSERT_TRUE(replacement->revert());

	Ref<Database> second = open();
	ASSERT_TRUE(second);
	Ref<Instance> seen = second->getInstanceByPath(L"Props/Crate");
	ASSERT_TRUE(seen);
	// Finding an instance at this path is not enough, since the replacement has the same path. The
	// guid shows that it is the old one.
	EXPECT_EQ(seen->getGuid(), oldGuid);
	second->close();
}

TEST_F(LocalTransactionTest, ReplacingAnInstanceLeavesOnlyTheNewFiles)
{
	for (const uint32_t flags : { uint32_t(CifReplaceExisting), uint32_t(CifReplaceExisting | CifKeepExistingGuid) })
	{
		SCOPED_TRACE(flags);
		// The first round's files are deleted and the database is reopened, so that the second
		// round does not start with instances the first one left in memory.
		std::filesystem::remove_all(root("Props"));
		m_database->close();
		m_database = open();
		ASSERT_TRUE(m_database);

		Ref<Instance> old = makeCrate();
		ASSERT_TRUE(old);
		const Guid oldGuid = old->getGuid();

		Ref<Instance> replacement = m_database->createInstance(L"Props/Crate", flags);
		ASSERT_TRUE(replacement);
		ASSERT_TRUE(replacement->setObject(makeThing(1, L"new")));
		ASSERT_TRUE(writeData(replacement, L"Other", "other"));
		ASSERT_TRUE(replacement->commit());

		// The old Crate_Data.xdd and Crate_Mips.xdd must be gone: the replacement has no such
		// streams, and files left over would belong to no instance.
		EXPECT_EQ(names(root()), (std::vector<std::string>{ "Props/Crate.xdi", "Props/Crate.xdm", "Props/Crate_Other.xdd" }));
		EXPECT_EQ(readFile(root("Props/Crate_Other.xdd")), "other");
		EXPECT_NE(readFile(root("Props/Crate.xdi")).find("new"), std::string::npos);

		Ref<Database> second = open();
		ASSERT_TRUE(second);
		Ref<Instance> seen = second->getInstanceByPath(L"Props/Crate");
		ASSERT_TRUE(seen);
		// Both directions are checked: the guid must be kept with the flag and must differ without
		// it.
		EXPECT_EQ(seen->getGuid() == oldGuid, (flags & CifKeepExistingGuid) != 0);
		EXPECT_EQ(seen->getGuid(), replacement->getGuid());
		second->close();
	}
}

TEST_F(LocalTransactionTest, ARenameOntoAnExistingInstanceFailsAndKeepsBoth)
{
	Ref<Instance> crate = makeCrate();
	ASSERT_TRUE(crate);
	// Box is committed first, so its files already occupy the names that the rename of Crate
	// needs.
	Ref<Instance> box = m_database->createInstance(L"Props/Box");
	ASSERT_TRUE(box);
	ASSERT_TRUE(box->setObject(makeThing(2, L"box")));
	ASSERT_TRUE(box->commit());
	const auto before = snapshot(root());

	ASSERT_TRUE(crate->checkout());
	ASSERT_TRUE(crate->setName(L"Box"));
	EXPECT_FALSE(crate->commit());
	EXPECT_EQ(snapshot(root()), before);
	EXPECT_TRUE(crate->revert());
}

TEST_F(LocalTransactionTest, StoreHooksComeInTheOrderOfTheSteps)
{
	Ref<Instance> instance = makeCrate();
	ASSERT_TRUE(instance);
	// Drops the calls recorded while the instance was created, so that the list holds those of the
	// removal alone.
	FaultFileStore::plan().calls.clear();

	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->remove());
	ASSERT_TRUE(instance->commit());
	// All removals come before the first clean, and both go through the files in the same order:
	// streams, then the object, then the meta file.
	EXPECT_EQ(FaultFileStore::plan().calls, (std::vector<std::wstring>{
		L"remove Crate_Data.xdd", L"remove Crate_Mips.xdd", L"remove Crate.xdi", L"remove Crate.xdm",
		L"clean Crate_Data.xdd", L"clean Crate_Mips.xdd", L"clean Crate.xdi", L"clean Crate.xdm" }));
	// names() lists regular files only, so a Props folder left empty would not fail this.
	EXPECT_TRUE(names(root()).empty());
}

}
}
