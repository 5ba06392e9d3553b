/*
 * Tests groups and the instances created in them, above all what createInstance does when the name
 * is already taken. Results are checked in the Database tree and also in the memory provider's own
 * data through store(), because a step that fails halfway could leave the two disagreeing.
 * Replacing an instance takes several provider steps, and the failure tests break one of them at a
 * time and expect the old instance to survive whole. Replacement is tried with and without kept
 * transactions.
 */
#include <functional>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Database/Database.h"
#include "ProviderTestSupport.h"

using namespace korvane;
using namespace korvane::db;
using namespace korvane::db::test;

namespace
{

class GroupTest : public MemoryDatabaseTest
{
protected:
	//! An instance "g/old" holding a Thing and a "Data" stream.
	Ref<Instance> makeOld(Database* database)
	{
		Ref<Instance> old = database->createInstance(L"g/old");
		// EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
		// a function that returns one.
		EXPECT_TRUE(old && storeThing(old, 7, L"old"));
		EXPECT_TRUE(old->checkout() && writeAll(old->writeData(L"Data"), { 1, 2, 3 }) && old->commit());
		// Drops the events of the set-up commits, so that a test taking events later sees only
		// those of its own steps.
		takeEvents(database);
		return old;
	}

	//! Whether "g/old" is still there, whole, and not checked out.
	void expectOldIntact(Database* database, const Guid& oldGuid)
	{
		Ref<Instance> found = database->getInstanceByPath(L"g/old");
		// A failed ASSERT leaves only this helper; the calling test carries on.
		ASSERT_TRUE(found);
		EXPECT_EQ(found->getGuid(), oldGuid);
		EXPECT_EQ(database->getInstance(oldGuid).ptr(), found.ptr());
		Ref<Thing> thing = checkedCast<Thing>(found->getObject());
		ASSERT_TRUE(thing);
		EXPECT_EQ(thing->number, 7);
		Ref<IStream> data = found->readData(L"Data");
		ASSERT_TRUE(data);
		EXPECT_EQ(readAll(data), (std::vector<uint8_t>{ 1, 2, 3 }));
		data->close();
		// A checkout that succeeds shows that no earlier one was left open. It is reverted at once
		// to leave the instance as it was, but the revert publishes a PeReverted, which callers
		// that take events afterwards must allow for.
		EXPECT_TRUE(found->checkout());
		EXPECT_TRUE(found->revert());
		Ref<Group> group = database->getGroup(L"g");
		EXPECT_EQ(std::distance(group->childInstancesBegin(), group->childInstancesEnd()), 1);
		ASSERT_EQ(store()->findInstance(L"g/old")->guid, oldGuid);
	}
};

TEST_F(GroupTest, PathsAndNames)
{
	Ref<Database> database = createDatabase();
	Ref<Group> a = database->createGroup(L"a");
	Ref<Group> b = a->createGroup(L"b");
	ASSERT_TRUE(a && b);
	EXPECT_EQ(a->getPath(), L"a");
	EXPECT_EQ(b->getPath(), L"a/b");
	EXPECT_EQ(b->getParent().ptr(), a.ptr());
	EXPECT_EQ(a->getGroup(L"b").ptr(), b.ptr());
	EXPECT_FALSE(a->getGroup(L"B"));
	// createGroup of an existing name gives that group.
	EXPECT_EQ(a->createGroup(L"b").ptr(), b.ptr());
	EXPECT_EQ(std::distance(a->childGroupsBegin(), a->childGroupsEnd()), 1);
}

TEST_F(GroupTest, Rename)
{
	Ref<Database> database = createDatabase();
	Ref<Group> b = database->createGroup(L"a/b");
	Ref<Instance> c = database->createInstance(L"a/b/c");
	ASSERT_TRUE(b && c);

	ASSERT_TRUE(database->getGroup(L"a")->rename(L"z"));
	// Paths follow the current names of the parents, so objects held from before the rename report
	// the new path and stay the ones found in the tree.
	EXPECT_EQ(b->getPath(), L"z/b");
	EXPECT_EQ(c->getPath(), L"z/b/c");
	EXPECT_EQ(database->getInstanceByPath(L"z/b/c").ptr(), c.ptr());
	EXPECT_FALSE(database->getGroup(L"a"));
	EXPECT_TRUE(takeEvents(database).empty());

	// With the provider refusing, the name in the tree must stay as it is in the store.
	store()->faults.renameGroup = true;
	EXPECT_FALSE(b->rename(L"y"));
	EXPECT_EQ(b->getName(), L"b");
}

TEST_F(GroupTest, RemoveTakesEverythingBelowAway)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> i1 = database->createInstance(L"a/i1");
	Ref<Instance> i2 = database->createInstance(L"a/b/i2");
	ASSERT_TRUE(database->createGroup(L"a/b/c"));
	ASSERT_TRUE(database->createInstance(L"keep"));
	Ref<Group> a = database->getGroup(L"a");

	ASSERT_TRUE(a->remove());
	EXPECT_FALSE(database->getGroup(L"a"));
	EXPECT_EQ(std::distance(database->getRootGroup()->childGroupsBegin(), database->getRootGroup()->childGroupsEnd()), 0);
	EXPECT_TRUE(store()->root->groups.empty());
	EXPECT_FALSE(store()->findInstance(L"a/i1"));
	EXPECT_TRUE(database->getInstanceByPath(L"keep"));
	// The removed group's object is cut off from the tree and answers with an empty path, like
	// objects held past a close.
	EXPECT_EQ(a->getPath(), L"");
	// No events: instance removals are published only by their commits.
	EXPECT_TRUE(takeEvents(database).empty());
}

TEST_F(GroupTest, RemoveStopsAtTheFirstFailure)
{
	Ref<Database> database = createDatabase();
	ASSERT_TRUE(database->createInstance(L"a/i"));
	store()->faults.removeGroup = true;
	EXPECT_FALSE(database->getGroup(L"a")->remove());
	// The provider still has the group, so the tree must go on showing it.
	EXPECT_TRUE(database->getGroup(L"a"));
}

TEST_F(GroupTest, RemoveNeedsCheckedOutInstancesWhenTransactionsAreKept)
{
	Ref<Database> database = createDatabase(L"transactions=1");
	Ref<Instance> i1 = database->createInstance(L"a/i1");
	Ref<Instance> i2 = database->createInstance(L"a/i2");
	Ref<Group> a = database->getGroup(L"a");
	ASSERT_TRUE(i1 && i2);

	// Not checked out: the provider refuses at once.
	EXPECT_FALSE(a->remove());
	EXPECT_EQ(std::distance(a->childInstancesBegin(), a->childInstancesEnd()), 2);

	// With kept transactions the removal of an instance belongs to its open checkout. i1 and i2
	// must stay held, because after the removal the tree no longer leads to them and their commits
	// are still to come.
	ASSERT_TRUE(i1->checkout() && i2->checkout());
	ASSERT_TRUE(a->remove());
	EXPECT_FALSE(database->getGroup(L"a"));
	// The removals reach the store with the instances' commits.
	EXPECT_TRUE(i1->commit() && i2->commit());
	EXPECT_TRUE(store()->root->groups.empty());
}

TEST_F(GroupTest, CreateInstanceKeepsAnExistingNameWithoutReplacement)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> first = database->createInstance(L"g/x");
	Ref<Instance> second = database->createInstance(L"g/x");
	ASSERT_TRUE(first && second);
	EXPECT_NE(first.ptr(), second.ptr());
	EXPECT_NE(first->getGuid(), second->getGuid());
	// Both instances now carry the same name in one group. A lookup by path gives the earlier one,
	// so the second cannot be reached by its path.
	EXPECT_EQ(database->getInstanceByPath(L"g/x").ptr(), first.ptr());
	EXPECT_EQ(store()->root->groups[0]->instances.size(), 2u);
	EXPECT_TRUE(takeEvents(database).empty());
}

TEST_F(GroupTest, CreateInstanceWithGivenOrNewGuid)
{
	Ref<Database> database = createDatabase();
	Guid given;
	ASSERT_TRUE(given.create());
	Ref<Instance> withGuid = database->createInstance(L"a", CifDefault, &given);
	Ref<Instance> withoutGuid = database->createInstance(L"b");
	ASSERT_TRUE(withGuid && withoutGuid);
	EXPECT_EQ(withGuid->getGuid(), given);
	EXPECT_TRUE(withoutGuid->getGuid().isValid());
	EXPECT_FALSE(withoutGuid->getGuid().isNull());
	EXPECT_NE(withoutGuid->getGuid(), given);
	// Not checked out after creation: with kept transactions, a checkout is possible at once.
	EXPECT_TRUE(takeEvents(database).empty());

	// A default-constructed Guid is invalid. Passing it is an error and not a request for a new
	// GUID, which is what a null pointer asks for.
	const Guid invalid;
	EXPECT_FALSE(database->createInstance(L"c", CifDefault, &invalid));
}

TEST_F(GroupTest, CreateInstanceReplaces)
{
	// Only CifKeepExistingGuid decides whether the old GUID survives. It also outranks a given
	// GUID: in the last row one is passed, yet the old one is kept.
	const struct
	{
		uint32_t flags;
		bool givenGuid;
		bool keepsOldGuid;
	} cases[] =
	{
		{ CifReplaceExisting, false, false },
		{ CifReplaceExisting, true, false },
		{ CifReplaceExisting | CifKeepExistingGuid, false, true },
		{ CifReplaceExisting | CifKeepExistingGuid, true, true },
	};
	for (const auto& c : cases)
	{
		for (const wchar_t* options : { L"", L"transactions=1" })
		{
			SCOPED_TRACE(testing::Message() << "flags " << c.flags << " given " << c.givenGuid << " options " << options);
			// Each round relies on createDatabase starting with an empty store; otherwise an
			// earlier round's g/old would still be there and the count of one instance below would
			// not hold.
			Ref<Database> database = createDatabase(options);
			Ref<Instance> old = makeOld(database);
			// Copied now, because after the replacement old stands for the new instance and
			// reports the new GUID.
			const Guid oldGuid = old->getGuid();
			Guid given;
			ASSERT_TRUE(given.create());

			Ref<Instance> created = database->createInstance(L"g/old", c.flags, c.givenGuid ? &given : nullptr);
			ASSERT_TRUE(created);
			// The replaced instance's object now stands for the new instance.
			EXPECT_EQ(created.ptr(), old.ptr());
			const Guid newGuid = created->getGuid();
			if (c.keepsOldGuid)
			{
				EXPECT_EQ(newGuid, oldGuid);
			}
			else if (c.givenGuid)
			{
				EXPECT_EQ(newGuid, given);
			}
			else
			{
				EXPECT_NE(newGuid, oldGuid);
			}

			// The new instance starts empty: neither the Thing nor the "Data" stream is carried
			// over, even when the GUID is.
			EXPECT_FALSE(created->getObject());
			EXPECT_FALSE(created->readData(L"Data"));
			EXPECT_EQ(created->getPath(), L"g/old");
			EXPECT_EQ(database->getInstanceByPath(L"g/old").ptr(), created.ptr());
			EXPECT_EQ(database->getInstance(newGuid).ptr(), created.ptr());
			if (!c.keepsOldGuid)
			{
				EXPECT_FALSE(database->getInstance(oldGuid));
			}
			Ref<Group> group = database->getGroup(L"g");
			EXPECT_EQ(std::distance(group->childInstancesBegin(), group->childInstancesEnd()), 1);
			EXPECT_EQ(store()->root->groups[0]->instances.size(), 1u);
			// The replacement publishes the removal of the old instance and nothing for the new
			// one. When the GUID is kept, listeners thus get PeRemoved for a GUID that is in use
			// again.
			EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeRemoved, oldGuid, false } }));
			database->close();
		}
	}
}

TEST_F(GroupTest, FailedReplacementKeepsTheOldInstance)
{
	const struct
	{
		const char* what;
		bool transactions;
		// A function rather than a ready MemoryFaults, since some faults aim at the old instance's
		// GUID, which is known only once a round has created it. Aiming by GUID leaves the
		// provider free to remove the new instance when it is taken back.
		std::function<void(MemoryFaults&, const Guid& oldGuid)> fault;
	} cases[] =
	{
		{ "new instance cannot be created", false, [](MemoryFaults& f, const Guid&) { f.createInstance = true; } },
		{ "new instance cannot be created, transactions", true, [](MemoryFaults& f, const Guid&) { f.createInstance = true; } },
		{ "old instance cannot be checked out", false, [](MemoryFaults& f, const Guid&) { f.openTransaction = true; } },
		{ "old instance cannot be removed", false, [](MemoryFaults& f, const Guid& g) { f.removeInstanceOf = g; } },
		{ "old instance cannot be removed, transactions", true, [](MemoryFaults& f, const Guid& g) { f.removeInstanceOf = g; } },
		{ "removal cannot be committed, transactions", true, [](MemoryFaults& f, const Guid& g) { f.commitTransactionOf = g; } },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		korvane::test::LogCapture errors;
		Ref<Database> database = createDatabase(c.transactions ? L"transactions=1" : L"");
		Ref<Instance> old = makeOld(database);
		const Guid oldGuid = old->getGuid();

		// Set only after makeOld, whose own creation, checkout and commit could otherwise fail on
		// it.
		c.fault(store()->faults, oldGuid);
		EXPECT_FALSE(database->createInstance(L"g/old", CifReplaceExisting));
		// Cleared before the checks, because expectOldIntact makes a checkout of its own.
		store()->faults = MemoryFaults();

		expectOldIntact(database, oldGuid);
		// The new instance was taken back from the store.
		EXPECT_EQ(store()->root->groups[0]->instances.size(), 1u);
		// A reverted checkout is all that may have been published.
		for (const ReceivedEvent& event : takeEvents(database))
			EXPECT_EQ(event.event, PeReverted);
		database->close();
	}
}

TEST_F(GroupTest, NewInstanceThatCannotBeTakenBackStaysInTheTree)
{
	// Replacing while keeping the GUID, and the provider refuses to remove either instance:
	// the new one stays in the store, so the tree shows it beside the old one.
	Ref<Database> database = createDatabase();
	Ref<Instance> old = makeOld(database);
	const Guid oldGuid = old->getGuid();

	// The new instance takes over the old GUID, so this one fault blocks both the removal of the
	// old instance and the taking back of the new one.
	store()->faults.removeInstanceOf = oldGuid;
	EXPECT_FALSE(database->createInstance(L"g/old", CifReplaceExisting | CifKeepExistingGuid));
	store()->faults = MemoryFaults();

	Ref<Group> group = database->getGroup(L"g");
	ASSERT_EQ(std::distance(group->childInstancesBegin(), group->childInstancesEnd()), 2);
	EXPECT_EQ(store()->root->groups[0]->instances.size(), 2u);
	// Of the two instances with this name, the path still leads to the old one, and its object is
	// unchanged.
	EXPECT_EQ(database->getInstanceByPath(L"g/old").ptr(), old.ptr());
	Ref<Thing> thing = checkedCast<Thing>(old->getObject());
	ASSERT_TRUE(thing);
	EXPECT_EQ(thing->number, 7);
}

}
