/*
 * Exercises Database over a memory provider: opening and closing, lookups by path, type and GUID,
 * and the events passed between connections. The tests reach the provider's data through store(),
 * whose counters and fault switches let them observe the provider or make it fail. Two databases
 * opened on one store act as two connections, and a change committed through one reaches the
 * values and tree of the other when takeEvents is called on that other one. Many checks compare
 * pointers, because the tree is expected to hand out the same object for repeated lookups.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Database/Database.h"
#include "Database/Provider/IProviderGroup.h"
#include "ProviderTestSupport.h"

using namespace korvane;
using namespace korvane::db;
using namespace korvane::db::test;

namespace
{

// Adds nothing to the shared fixture; gtest takes the suite name from the class, so these tests
// are listed under DatabaseTest.
class DatabaseTest : public MemoryDatabaseTest
{
};

TEST_F(DatabaseTest, OpenFailsWithoutAUsableProvider)
{
	createDatabase();
	const struct
	{
		const wchar_t* text;
		const char* why;
	} cases[] =
	{
		{ L"store=x", "no provider key" },
		{ L"provider=test.db.NoSuchProvider", "type not registered" },
		{ L"provider=korvane.db.IProviderDatabase", "abstract type" },
		{ L"provider=test.db.Thing", "type is no provider" },
		{ L"provider=test.db.MemoryDatabase;store=missing", "the provider's open fails" },
	};
	for (const auto& c : cases)
	{
		// The capture is in place before the open, so the check below covers whatever the open
		// logs: a failed open is reported by its return value alone.
		korvane::test::LogCapture errors;
		Ref<Database> database = new Database();
		EXPECT_FALSE(database->open(ConnectionString(c.text))) << c.why;
		EXPECT_FALSE(database->getRootGroup()) << c.why;
		EXPECT_TRUE(errors.lines().empty()) << c.why;
		// close must also be accepted on a database whose open failed and which therefore has no
		// root group.
		database->close();
	}
}

TEST_F(DatabaseTest, ProviderIsFoundByTypeNameInAnyKeyCase)
{
	createDatabase();
	Ref<Database> database = new Database();
	// The fixture's own connection string is parsed only to obtain its store value. That value
	// goes into a string with differently cased keys and blanks around the separators, so the open
	// succeeds only if both are tolerated.
	ASSERT_TRUE(database->open(ConnectionString(L"PROVIDER = test.db.MemoryDatabase ; Store=" +
		ConnectionString(connectionString(L"")).get(L"store"))));
	m_databases.push_back(database);
	Ref<Group> root = database->getRootGroup();
	ASSERT_TRUE(root);
	// The root has a name, but it takes no part in paths: its own path is empty, and a group
	// directly below it has just its own name as path.
	EXPECT_EQ(root->getName(), L"#Memory");
	EXPECT_EQ(root->getPath(), L"");
	EXPECT_FALSE(root->getParent());
}

TEST_F(DatabaseTest, FailedTreeSetUpFailsTheOpen)
{
	Ref<Database> database = createDatabase();
	// Gives the root a child, so that the third open has a child group to ask the provider for
	// while it sets up the tree.
	ASSERT_TRUE(database->createGroup(L"a/b"));

	store()->faults.nullRootGroup = true;
	Ref<Database> second = new Database();
	EXPECT_FALSE(second->open(ConnectionString(connectionString(L""))));
	second->close();

	// The first fault is cleared before the second is set, so the third open gets past the root
	// and can fail only on the child group.
	store()->faults.nullRootGroup = false;
	store()->faults.nullChildGroup = true;
	Ref<Database> third = new Database();
	EXPECT_FALSE(third->open(ConnectionString(connectionString(L""))));
	third->close();
}

TEST_F(DatabaseTest, CloseClosesTheProviderAndUnbindsTheTree)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> instance = database->createInstance(L"a/b");
	Ref<Group> group = database->getGroup(L"a");
	ASSERT_TRUE(instance && group);

	database->close();
	// The counter lives in the store and not in the provider, so it can still be read after the
	// close. It must stay at 1 when close is called again below.
	EXPECT_EQ(store()->closes, 1);
	EXPECT_FALSE(database->getRootGroup());
	EXPECT_FALSE(database->getGroup(L"a"));
	EXPECT_FALSE(database->getInstanceByPath(L"a/b"));

	// Objects held past the close answer with failure and never reach the provider.
	const int32_t calls = store()->calls;
	// Each call gives the empty answer of its return type: an empty string, an invalid Guid, null
	// or false. The call count was taken after the close, so the comparison at the end covers
	// exactly these calls.
	EXPECT_EQ(instance->getName(), L"");
	EXPECT_EQ(instance->getPath(), L"");
	EXPECT_FALSE(instance->getGuid().isValid());
	EXPECT_FALSE(instance->checkout());
	EXPECT_FALSE(instance->commit());
	EXPECT_FALSE(instance->revert());
	EXPECT_FALSE(instance->setName(L"x"));
	EXPECT_FALSE(instance->remove());
	EXPECT_FALSE(instance->getObject());
	EXPECT_FALSE(instance->readData(L"Data"));
	EXPECT_FALSE(instance->writeData(L"Data"));
	EXPECT_FALSE(instance->getParent());
	EXPECT_EQ(group->getName(), L"");
	EXPECT_FALSE(group->createGroup(L"x"));
	EXPECT_FALSE(group->createInstance(L"x"));
	EXPECT_FALSE(group->rename(L"x"));
	EXPECT_EQ(store()->calls, calls);

	// Closing again is harmless.
	database->close();
	EXPECT_EQ(store()->closes, 1);
}

TEST_F(DatabaseTest, GroupsByPath)
{
	Ref<Database> database = createDatabase();
	Ref<Group> b = database->createGroup(L"a/b");
	ASSERT_TRUE(b);
	EXPECT_EQ(b->getPath(), L"a/b");
	EXPECT_EQ(b->getParent()->getPath(), L"a");

	// Empty names between slashes are skipped: "/a/" leaves a, "a//b" leaves a and b, and "///"
	// leaves no name at all, which means the root. Group names must match in letter case, unlike
	// connection string keys, and one missing name along the path makes the whole lookup null.
	const struct
	{
		const wchar_t* path;
		const wchar_t* expected; // null: no group
	} cases[] =
	{
		{ L"", L"" },
		{ L"/", L"" },
		{ L"///", L"" },
		{ L"a", L"a" },
		{ L"/a/", L"a" },
		{ L"a/b", L"a/b" },
		{ L"a//b", L"a/b" },
		{ L"A", nullptr },
		{ L"x", nullptr },
		{ L"x/b", nullptr },
		{ L"a/b/c", nullptr },
	};
	for (const auto& c : cases)
	{
		Ref<Group> group = database->getGroup(c.path);
		if (!c.expected)
		{
			EXPECT_FALSE(group) << c.path;
		}
		else
		{
			ASSERT_TRUE(group) << c.path;
			EXPECT_EQ(group->getPath(), c.expected) << c.path;
		}
	}

	// Creating a path that exists gives the same objects; the root for a path without names.
	EXPECT_EQ(database->createGroup(L"a/b").ptr(), b.ptr());
	EXPECT_EQ(database->createGroup(L"//").ptr(), database->getRootGroup().ptr());
}

TEST_F(DatabaseTest, CreateGroupFailsWhenTheProviderRefuses)
{
	Ref<Database> database = createDatabase();
	ASSERT_TRUE(database->createGroup(L"a"));
	store()->faults.createGroup = true;
	EXPECT_FALSE(database->createGroup(L"a/b"));
	// An existing group is returned without asking the provider to create it, so this succeeds
	// although the fault is still set.
	EXPECT_TRUE(database->createGroup(L"a"));
	EXPECT_FALSE(database->getGroup(L"a/b"));
}

TEST_F(DatabaseTest, InstancesByPath)
{
	Ref<Database> database = createDatabase();

	// Three names on an empty database: both groups are made, then the instance.
	Ref<Instance> c = database->createInstance(L"a/b/c");
	ASSERT_TRUE(c);
	EXPECT_TRUE(database->getGroup(L"a/b"));
	EXPECT_EQ(c->getPath(), L"a/b/c");
	EXPECT_EQ(c->getName(), L"c");
	// Looks in the store as well as in the tree, which shows that the provider holds the instance
	// too.
	EXPECT_TRUE(store()->findInstance(L"a/b/c"));

	Ref<Instance> top = database->createInstance(L"top");
	Ref<Instance> slashed = database->createInstance(L"/slashed");
	ASSERT_TRUE(top && slashed);
	// An instance's path is its group's path, a slash and its name. The root's path is empty, so
	// "" + "/" + "top" gives "/top", whether or not the instance was created with a leading slash.
	EXPECT_EQ(top->getPath(), L"/top");
	EXPECT_EQ(slashed->getPath(), L"/slashed");
	EXPECT_EQ(top->getParent().ptr(), database->getRootGroup().ptr());

	// A path ending in a slash names no instance; the groups before it are still made.
	EXPECT_FALSE(database->createInstance(L"x/y/"));
	EXPECT_TRUE(database->getGroup(L"x/y"));
	EXPECT_FALSE(database->createInstance(L""));

	// A leading slash makes no difference to a lookup, whichever form the instance was created
	// with. "a/b" is null because it names a group, not an instance, and "a/b/C" because instance
	// names are matched with their letter case.
	const struct
	{
		const wchar_t* path;
		// A plain pointer is enough, as the Refs above keep the instances alive for the whole
		// loop.
		Instance* expected;
	} cases[] =
	{
		{ L"a/b/c", c },
		{ L"/a/b/c", c },
		{ L"top", top },
		{ L"/top", top },
		{ L"slashed", slashed },
		{ L"a/b/C", nullptr },
		{ L"a/c", nullptr },
		{ L"q/c", nullptr },
		{ L"a/b", nullptr },
		{ L"", nullptr },
	};
	for (const auto& cs : cases)
		EXPECT_EQ(database->getInstanceByPath(cs.path).ptr(), cs.expected) << cs.path;
}

TEST_F(DatabaseTest, InstancesByPathAndType)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> thing = database->createInstance(L"g/thing");
	ASSERT_TRUE(thing && storeThing(thing, 1, L"one"));
	Ref<Instance> special = database->createInstance(L"g/special");
	ASSERT_TRUE(special && special->checkout() && special->setObject(new SpecialThing()) && special->commit());
	Ref<Instance> unknown = database->createInstance(L"g/unknown");
	ASSERT_TRUE(unknown);
	// Written straight into the store, since an object of an unregistered type cannot be made here
	// to be stored. It has to happen before the type is first read through the instance, because
	// an instance remembers its type name.
	store()->findInstance(L"g/unknown")->primaryTypeName = L"test.db.NotRegistered";

	// An instance matches when its primary type is the asked type or derives from it: special is
	// found as Thing and as SpecialThing, but thing is not found as SpecialThing. A null type
	// switches the check off. With an unregistered type name there is no TypeInfo to compare, so
	// even Object, the base type, does not match.
	const struct
	{
		const wchar_t* path;
		const TypeInfo* type;
		Instance* expected;
	} cases[] =
	{
		{ L"g/thing", &Thing::getClassTypeInfo(), thing },
		{ L"g/thing", &ISerializable::getClassTypeInfo(), thing },
		{ L"g/thing", &SpecialThing::getClassTypeInfo(), nullptr },
		{ L"g/special", &Thing::getClassTypeInfo(), special },
		{ L"g/special", &SpecialThing::getClassTypeInfo(), special },
		{ L"g/unknown", nullptr, unknown },
		{ L"g/unknown", &Object::getClassTypeInfo(), nullptr },
	};
	for (const auto& c : cases)
		EXPECT_EQ(database->getInstanceByPath(c.path, c.type).ptr(), c.expected) << c.path;

	EXPECT_EQ(thing->getPrimaryType(), &Thing::getClassTypeInfo());
	// The name is still stored, but it leads to no registered type, so callers must be ready for
	// null here.
	EXPECT_EQ(unknown->getPrimaryType(), nullptr);
}

TEST_F(DatabaseTest, InstancesByGuid)
{
	Ref<Database> database = createDatabase();
	Guid ga, gb;
	ASSERT_TRUE(ga.create() && gb.create());
	Ref<Instance> a = database->createInstance(L"one/a", CifDefault, &ga);
	ASSERT_TRUE(a);
	EXPECT_EQ(a->getGuid(), ga);

	{
		// Invalid and all-zero GUIDs give null without touching the cache.
		korvane::test::LogCapture debug(log::debug);
		// Two different cases: a default-constructed Guid is invalid, while the one built from
		// sixteen zero bytes is the null GUID. Both are turned away before the cache is consulted.
		EXPECT_FALSE(database->getInstance(Guid()));
		uint8_t zero[16] = {};
		EXPECT_FALSE(database->getInstance(Guid(zero)));
		EXPECT_TRUE(debug.lines().empty());
	}
	{
		korvane::test::LogCapture debug(log::debug);
		// The first lookup builds the cache and the second is answered from it, so two lookups
		// leave one log line.
		EXPECT_EQ(database->getInstance(ga).ptr(), a.ptr());
		EXPECT_EQ(database->getInstance(ga).ptr(), a.ptr());
		ASSERT_EQ(debug.lines().size(), 1u);
		EXPECT_NE(debug.lines()[0].find(L"Building instance cache"), std::wstring::npos);
	}
	{
		// Created after the cache was built: found through one rebuild.
		Ref<Instance> b = database->createInstance(L"two/b", CifDefault, &gb);
		// Started after the creation, so the single line counted below belongs to the lookup: the
		// GUID is not in the cache, the cache is rebuilt once, and the second try finds b.
		korvane::test::LogCapture debug(log::debug);
		EXPECT_EQ(database->getInstance(gb).ptr(), b.ptr());
		EXPECT_EQ(debug.lines().size(), 1u);
	}
	{
		// A GUID that is nowhere rebuilds on every lookup.
		Guid missing;
		ASSERT_TRUE(missing.create());
		korvane::test::LogCapture debug(log::debug);
		EXPECT_FALSE(database->getInstance(missing));
		EXPECT_FALSE(database->getInstance(missing));
		EXPECT_EQ(debug.lines().size(), 2u);
	}
}

TEST_F(DatabaseTest, SharedGuidFindsTheInstanceMetFirst)
{
	Ref<Database> database = createDatabase();
	Guid guid;
	ASSERT_TRUE(guid.create());
	// The walk takes a group's instances before its child groups.
	Ref<Instance> deep = database->createInstance(L"a/deep", CifDefault, &guid);
	Ref<Instance> top = database->createInstance(L"top", CifDefault, &guid);
	ASSERT_TRUE(deep && top);
	// deep was created first and still loses: the root's own instances are met before the walk
	// enters a, so creation order does not decide.
	EXPECT_EQ(database->getInstance(guid).ptr(), top.ptr());
}

TEST_F(DatabaseTest, ObjectsReadOnlyByGuid)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> instance = database->createInstance(L"a/thing");
	ASSERT_TRUE(instance && storeThing(instance, 42, L"answer"));
	Ref<Instance> empty = database->createInstance(L"a/empty");
	ASSERT_TRUE(empty);

	Ref<ISerializable> object = database->getObjectReadOnly(instance->getGuid());
	Ref<Thing> thing = checkedCast<Thing>(object);
	ASSERT_TRUE(thing);
	EXPECT_EQ(thing->number, 42);
	EXPECT_EQ(thing->text, L"answer");

	Ref<Thing> typed = database->getObjectReadOnly<Thing>(instance->getGuid());
	ASSERT_TRUE(typed);
	EXPECT_EQ(typed->number, 42);
	// The typed form checks the object's type and gives null on a mismatch instead of a wrongly
	// cast pointer.
	EXPECT_FALSE(database->getObjectReadOnly<SpecialThing>(instance->getGuid()));

	// An instance without an object gives null just as an unknown GUID does, so a caller cannot
	// tell the two apart from the result.
	EXPECT_FALSE(database->getObjectReadOnly(empty->getGuid()));
	Guid missing;
	ASSERT_TRUE(missing.create());
	EXPECT_FALSE(database->getObjectReadOnly(missing));
	EXPECT_FALSE(database->getObjectReadOnly<Thing>(Guid()));
}

TEST_F(DatabaseTest, NoEventsWithoutABus)
{
	Ref<Database> database = createDatabase(L"bus=0");
	Ref<Instance> instance = database->createInstance(L"a");
	ASSERT_TRUE(instance && storeThing(instance, 1, L""));
	// With a bus, the commit made while storing the Thing and this revert would each publish an
	// event. Both are made here so that the empty list covers both kinds.
	ASSERT_TRUE(instance->checkout() && instance->revert());
	EXPECT_TRUE(takeEvents(database).empty());
}

TEST_F(DatabaseTest, LocalEventsArePassedThrough)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> instance = database->createInstance(L"g/a");
	ASSERT_TRUE(instance && storeThing(instance, 1, L""));
	const Guid guid = instance->getGuid();
	// One event is expected: creating the instance publishes nothing, storing the Thing commits
	// once. The last field is false for an event of this same connection and true for one that
	// came from another.
	EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeCommited, guid, false } }));
	// A local event changes nothing in the tree.
	EXPECT_EQ(database->getInstance(guid).ptr(), instance.ptr());
}

TEST_F(DatabaseTest, RemoteCommitRereadsRememberedValues)
{
	Ref<Database> first = createDatabase();
	Ref<Instance> mine = first->createInstance(L"g/a");
	ASSERT_TRUE(mine && storeThing(mine, 1, L""));
	// Opened after the first commit, so that commit is not among the events taken from second
	// below, where exactly one is expected.
	Ref<Database> second = openDatabase();
	takeEvents(first);

	Ref<Instance> theirs = second->getInstanceByPath(L"g/a");
	ASSERT_TRUE(theirs);
	// This read makes theirs remember the type name. Without it there would be no outdated value
	// for the check after the commit to find.
	EXPECT_EQ(theirs->getPrimaryTypeName(), L"test.db.Thing");

	ASSERT_TRUE(mine->checkout() && mine->setObject(new SpecialThing()) && mine->commit());
	// The other connection still remembers the old type until it takes the event.
	EXPECT_EQ(theirs->getPrimaryTypeName(), L"test.db.Thing");
	EXPECT_EQ(takeEvents(second), (std::vector<ReceivedEvent>{ { PeCommited, mine->getGuid(), true } }));
	EXPECT_EQ(theirs->getPrimaryTypeName(), L"test.db.SpecialThing");
	// A remote commit only discards remembered values; the instance object itself stays in the
	// tree, unlike a rename or removal, which changes what the group shows.
	EXPECT_EQ(second->getInstance(mine->getGuid()).ptr(), theirs.ptr());
}

TEST_F(DatabaseTest, RemoteRenameRefreshesTheGroup)
{
	Ref<Database> first = createDatabase();
	Ref<Instance> mine = first->createInstance(L"g/a");
	ASSERT_TRUE(first->createInstance(L"g/other"));
	Ref<Database> second = openDatabase();
	Ref<Instance> theirs = second->getInstanceByPath(L"g/a");
	ASSERT_TRUE(theirs);

	ASSERT_TRUE(mine->checkout() && mine->setName(L"renamed") && mine->commit());
	const Guid guid = mine->getGuid();
	// A commit that carries a new name arrives as PeRenamed alone, with no PeCommited beside it.
	EXPECT_EQ(takeEvents(second), (std::vector<ReceivedEvent>{ { PeRenamed, guid, true } }));

	EXPECT_FALSE(second->getInstanceByPath(L"g/a"));
	// Fetched anew and not compared with theirs, because the refreshed group need not hand out the
	// object that was held before.
	Ref<Instance> renamed = second->getInstanceByPath(L"g/renamed");
	ASSERT_TRUE(renamed);
	EXPECT_TRUE(second->getInstanceByPath(L"g/other"));
	EXPECT_EQ(second->getInstance(guid).ptr(), renamed.ptr());
	// The object held from before the refresh keeps working.
	EXPECT_EQ(theirs->getName(), L"renamed");
	EXPECT_EQ(theirs->getPath(), L"g/renamed");
}

TEST_F(DatabaseTest, RemoteRemovalDropsTheInstance)
{
	Ref<Database> first = createDatabase();
	Ref<Instance> mine = first->createInstance(L"g/a");
	ASSERT_TRUE(mine);
	Ref<Database> second = openDatabase();
	const Guid guid = mine->getGuid();
	// Puts the instance into second's GUID cache. The null result after the removal then shows
	// that a cached entry is dropped as well, not merely that nothing was cached.
	ASSERT_TRUE(second->getInstance(guid));

	ASSERT_TRUE(mine->checkout() && mine->remove() && mine->commit());
	EXPECT_EQ(takeEvents(second), (std::vector<ReceivedEvent>{ { PeRemoved, guid, true } }));
	EXPECT_FALSE(second->getInstanceByPath(L"g/a"));
	EXPECT_FALSE(second->getInstance(guid));
	// Only the instance goes; a group left empty by a remote removal stays.
	EXPECT_TRUE(second->getGroup(L"g"));
}

TEST_F(DatabaseTest, RemoteRevertChangesNothing)
{
	Ref<Database> first = createDatabase();
	Ref<Instance> mine = first->createInstance(L"g/a");
	ASSERT_TRUE(mine);
	Ref<Database> second = openDatabase();
	// theirs and group are held until the end, so their addresses cannot be reused by new objects.
	// Equal pointers below therefore mean that the tree was not refreshed.
	Ref<Instance> theirs = second->getInstanceByPath(L"g/a");
	ASSERT_TRUE(theirs);
	Ref<Group> group = second->getGroup(L"g");

	ASSERT_TRUE(mine->checkout() && mine->revert());
	EXPECT_EQ(takeEvents(second), (std::vector<ReceivedEvent>{ { PeReverted, mine->getGuid(), true } }));
	EXPECT_EQ(second->getInstanceByPath(L"g/a").ptr(), theirs.ptr());
	EXPECT_EQ(second->getGroup(L"g").ptr(), group.ptr());
}

TEST_F(DatabaseTest, OpenProviderAttachesAnOpenedProvider)
{
	// This database only fills the store; the provider opened next works on the same store and
	// brings g/a with it.
	createDatabase()->createInstance(L"g/a");
	Ref<MemoryDatabase> provider = new MemoryDatabase();
	ASSERT_TRUE(provider->open(ConnectionString(connectionString(L""))));

	Ref<Database> database = new Database();
	m_databases.push_back(database);
	// The provider has to be open already, as openProvider receives no connection string to open
	// it with. The tree is set up from it as after a normal open.
	ASSERT_TRUE(database->openProvider(provider));
	EXPECT_TRUE(database->getInstanceByPath(L"g/a"));
	EXPECT_FALSE(Ref<Database>(new Database())->openProvider(nullptr));
}

}
