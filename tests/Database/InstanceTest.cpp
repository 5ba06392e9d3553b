/*
 * Drives Database and Instance against a provider whose backing store the tests can inspect and
 * whose faults they can switch on. A typical test creates an instance, checks it out, changes it
 * and ends with commit or revert, then compares three views: what the instance answers, what the
 * store holds and which events the database publishes. Reading events consumes them, so an
 * expected list covers what happened since the previous read. Faults stay set until a test clears
 * them, which makes the order of setting a fault and calling the instance part of what is tested.
 */
#include <atomic>
#include <thread>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/AssertTestMode.h"
#include "Database/Database.h"
#include "ProviderTestSupport.h"

using namespace korvane;
using namespace korvane::db;
using namespace korvane::db::test;

namespace
{

class InstanceTest : public MemoryDatabaseTest
{
};

// The parameter is the option string for the connection, so one round trip runs against several
// provider configurations.
class InstanceObjectTest : public MemoryDatabaseTest, public testing::WithParamInterface<const wchar_t*>
{
};

TEST_P(InstanceObjectTest, ObjectRoundTrip)
{
	Ref<Database> database = createDatabase(GetParam());
	Ref<Instance> instance = database->createInstance(L"g/thing");
	ASSERT_TRUE(instance);
	EXPECT_FALSE(instance->getObject());

	Ref<SpecialThing> thing = new SpecialThing();
	thing->number = -17;
	// The last two units are a UTF-16 surrogate pair: (0x3d << 10) + 0x200 + 0x10000 gives
	// U+1F600. Together with the accented letter they show that text outside ASCII and outside the
	// 16-bit range survives storage.
	thing->text = std::wstring(L"caf\u00e9 ") + wchar_t(0xd83d) + wchar_t(0xde00);
	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->setObject(thing));
	ASSERT_TRUE(instance->commit());
	EXPECT_EQ(store()->findInstance(L"g/thing")->primaryTypeName, L"test.db.SpecialThing");

	Ref<SpecialThing> read = checkedCast<SpecialThing>(instance->getObject());
	ASSERT_TRUE(read);
	// A different pointer proves that the object was rebuilt from stored data; otherwise the field
	// comparisons below would compare the object with itself.
	EXPECT_NE(read.ptr(), thing.ptr());
	EXPECT_EQ(read->number, -17);
	EXPECT_EQ(read->text, thing->text);

	// A second connection reads the same object.
	Ref<Database> other = openDatabase(GetParam());
	// Asks by GUID and for the base type, although a SpecialThing was stored; the primary type
	// name checked below still names the derived type.
	Ref<Thing> again = other->getObjectReadOnly<Thing>(instance->getGuid());
	ASSERT_TRUE(again);
	EXPECT_EQ(again->text, thing->text);
	EXPECT_EQ(other->getInstanceByPath(L"g/thing")->getPrimaryTypeName(), L"test.db.SpecialThing");
}

INSTANTIATE_TEST_SUITE_P(Serializers, InstanceObjectTest, testing::Values(L"", L"xml=1", L"transactions=1;xml=1"));

TEST_F(InstanceTest, ObjectStoredAsXmlIsText)
{
	Ref<Database> database = createDatabase(L"xml=yes");
	Ref<Instance> instance = database->createInstance(L"x");
	ASSERT_TRUE(instance && storeThing(instance, 5, L"five"));
	const std::vector<uint8_t>& bytes = *store()->findInstance(L"x")->object;
	const std::string text(bytes.begin(), bytes.end());
	// rfind with position 0 can match at the very start alone, so this is a prefix test: 0 if the
	// text begins with the XML declaration, npos otherwise.
	EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text;
	EXPECT_NE(text.find("test.db.Thing"), std::string::npos) << text;
}

TEST_F(InstanceTest, UnknownSerializerGivesNoObject)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> instance = database->createInstance(L"x");
	ASSERT_TRUE(instance && storeThing(instance, 5, L"five"));

	store()->faults.unknownSerializer = true;
	// Baseline for the counts below, since creating and storing the instance may already have
	// closed streams.
	const int32_t closed = store()->streamsClosed;
	EXPECT_FALSE(instance->getObject());
	// The read fails after its stream was opened, and that stream must still be closed.
	EXPECT_EQ(store()->streamsClosed, closed + 1);

	store()->faults.unknownSerializer = false;
	Ref<Thing> thing = checkedCast<Thing>(instance->getObject());
	ASSERT_TRUE(thing);
	EXPECT_EQ(thing->number, 5);

	store()->faults.unknownSerializer = true;
	ASSERT_TRUE(instance->checkout());
	EXPECT_FALSE(instance->setObject(new Thing()));
	// Three closes since the baseline: the failed read, the successful read and this failed write.
	EXPECT_EQ(store()->streamsClosed, closed + 3);
	// A failed setObject does not spoil the checkout; it can still be committed.
	EXPECT_TRUE(instance->commit());
}

TEST_F(InstanceTest, SetObjectFailures)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> instance = database->createInstance(L"x");
	ASSERT_TRUE(instance && instance->checkout());
	EXPECT_FALSE(instance->setObject(nullptr));

	// Each fault is cleared before the next one is set, so every refusal below has a single cause.
	store()->faults.writeObject = true;
	EXPECT_FALSE(instance->setObject(new Thing()));
	store()->faults.writeObject = false;

	// A stream that refuses the bytes is a failure, not a success.
	store()->faults.failWrites = true;
	EXPECT_FALSE(instance->setObject(new Thing()));
	store()->faults.failWrites = false;

	// Set before the write on purpose: setObject still succeeds under this fault, and the failure
	// shows up in getObject.
	store()->faults.readObject = true;
	ASSERT_TRUE(instance->setObject(new Thing()));
	EXPECT_FALSE(instance->getObject());
}

TEST_F(InstanceTest, DataStreams)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> instance = database->createInstance(L"x");
	ASSERT_TRUE(instance);

	std::vector<std::wstring> names;
	EXPECT_EQ(instance->getDataNames(names), 0u);
	EXPECT_TRUE(names.empty());
	EXPECT_FALSE(instance->readData(L"Data"));

	std::vector<uint8_t> large(10000);
	// The values run 3, 10, 17 and so on, modulo 256. As 7 is odd, they repeat after 256 bytes and
	// no sooner, so a lost or shifted piece shows up unless its length is a multiple of 256.
	for (size_t i = 0; i < large.size(); ++i)
		large[i] = uint8_t(i * 7 + 3);

	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(writeAll(instance->writeData(L"Data"), large));
	// A stream with no bytes must still be listed and open as a non-null stream, unlike a name
	// that was never written.
	ASSERT_TRUE(writeAll(instance->writeData(L"Empty"), {}));
	ASSERT_TRUE(instance->commit());

	EXPECT_EQ(instance->getDataNames(names), 2u);
	EXPECT_EQ(names, (std::vector<std::wstring>{ L"Data", L"Empty" }));

	Ref<IStream> data = instance->readData(L"Data");
	ASSERT_TRUE(data);
	EXPECT_TRUE(data->canRead());
	EXPECT_EQ(readAll(data), large);
	data->close();

	Ref<IStream> empty = instance->readData(L"Empty");
	ASSERT_TRUE(empty);
	EXPECT_TRUE(readAll(empty).empty());
	empty->close();
	// Data names are case-sensitive: "Data" exists, "data" does not.
	EXPECT_FALSE(instance->readData(L"data"));
}

TEST_F(InstanceTest, PlainCommitPublishesOneEvent)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> instance = database->createInstance(L"g/x");
	ASSERT_TRUE(instance);
	// Creating an instance publishes nothing by itself.
	EXPECT_TRUE(takeEvents(database).empty());
	const Guid guid = instance->getGuid();

	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->commit());
	EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeCommited, guid, false } }));

	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->revert());
	EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeReverted, guid, false } }));
}

TEST_F(InstanceTest, RenameTakesEffectWithTheCommit)
{
	Ref<Database> database = createDatabase(L"transactions=1");
	Ref<Instance> instance = database->createInstance(L"g/x");
	ASSERT_TRUE(instance);
	const Guid guid = instance->getGuid();

	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->setName(L"y"));
	EXPECT_EQ(instance->getName(), L"x");
	ASSERT_TRUE(instance->commit());
	EXPECT_EQ(instance->getName(), L"y");
	EXPECT_EQ(instance->getPath(), L"g/y");
	// The same object is found under the new path, so pointers held by callers stay valid across a
	// rename.
	EXPECT_EQ(database->getInstanceByPath(L"g/y").ptr(), instance.ptr());
	EXPECT_FALSE(database->getInstanceByPath(L"g/x"));
	// The rename event takes the place of PeCommited rather than joining it.
	EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeRenamed, guid, false } }));
}

TEST_F(InstanceTest, FlagsStayUntilTheNextCheckout)
{
	Ref<Database> database = createDatabase(L"transactions=1");
	Ref<Instance> instance = database->createInstance(L"x");
	ASSERT_TRUE(instance);
	const Guid guid = instance->getGuid();

	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->setName(L"y"));
	ASSERT_TRUE(instance->commit(CfKeepCheckedOut));
	// Still checked out: the provider refuses a second transaction.
	EXPECT_FALSE(instance->checkout());
	ASSERT_TRUE(instance->commit());
	// The second commit renamed nothing, yet publishes PeRenamed again: the flag set by setName
	// outlives a commit that keeps the checkout. The fresh checkout below clears it, so the last
	// commit is a plain one.
	EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeRenamed, guid, false }, { PeRenamed, guid, false } }));

	ASSERT_TRUE(instance->checkout());
	ASSERT_TRUE(instance->commit());
	EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeCommited, guid, false } }));
}

TEST_F(InstanceTest, RemovalTakesEffectWithTheCommit)
{
	for (const wchar_t* options : { L"", L"transactions=1" })
	{
		SCOPED_TRACE(testing::Message() << "options " << options);
		Ref<Database> database = createDatabase(options);
		Ref<Instance> instance = database->createInstance(L"g/x");
		ASSERT_TRUE(instance && storeThing(instance, 1, L""));
		const Guid guid = instance->getGuid();
		// Discards the events of the setup, so that the list below holds the removal alone.
		takeEvents(database);
		ASSERT_EQ(database->getInstance(guid).ptr(), instance.ptr());

		ASSERT_TRUE(instance->checkout());
		ASSERT_TRUE(instance->remove());
		// Still in its group until the commit.
		EXPECT_EQ(database->getInstanceByPath(L"g/x").ptr(), instance.ptr());
		ASSERT_TRUE(instance->commit());
		EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeRemoved, guid, false } }));
		EXPECT_FALSE(database->getInstanceByPath(L"g/x"));
		EXPECT_FALSE(database->getInstance(guid));
		EXPECT_FALSE(store()->findInstance(L"g/x"));
		// Torn down.
		EXPECT_FALSE(instance->getParent());
		EXPECT_FALSE(instance->getObject());
		EXPECT_FALSE(instance->checkout());
		database->close();
	}
}

TEST_F(InstanceTest, RemovalWithRenamePublishesBoth)
{
	Ref<Database> database = createDatabase(L"transactions=1");
	Ref<Instance> instance = database->createInstance(L"x");
	ASSERT_TRUE(instance);
	const Guid guid = instance->getGuid();
	ASSERT_TRUE(instance->checkout() && instance->setName(L"y") && instance->remove() && instance->commit());
	// The removal comes first although setName was called before remove; the order is fixed by
	// commit, not by the calls.
	EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeRemoved, guid, false }, { PeRenamed, guid, false } }));
}

// The blocks build on each other: the transaction opened in the second block stays open after its
// failed commit, and the third block commits and reverts that same one.
TEST_F(InstanceTest, CommitFailures)
{
	Ref<Database> database = createDatabase(L"transactions=1");
	Ref<Instance> instance = database->createInstance(L"x");
	ASSERT_TRUE(instance);

	{
		// Keeping a removed instance checked out is refused; the transaction stays open.
		ASSERT_TRUE(instance->checkout() && instance->remove());
		korvane::test::LogCapture errors;
		EXPECT_FALSE(instance->commit(CfKeepCheckedOut));
		EXPECT_EQ(errors.lines(), (std::vector<std::wstring>{ L"Instance commit failed; cannot keep checked out as instance was removed" }));
		EXPECT_TRUE(store()->findInstance(L"x"));
		EXPECT_TRUE(instance->revert());
		EXPECT_TRUE(store()->findInstance(L"x"));
	}
	{
		ASSERT_TRUE(instance->checkout());
		store()->faults.commitTransaction = true;
		korvane::test::LogCapture errors;
		EXPECT_FALSE(instance->commit());
		EXPECT_EQ(errors.lines(), (std::vector<std::wstring>{ L"Instance commit failed; commitTransaction failed" }));
		store()->faults.commitTransaction = false;
	}
	{
		store()->faults.closeTransaction = true;
		korvane::test::LogCapture errors;
		EXPECT_FALSE(instance->commit());
		EXPECT_EQ(errors.lines(), (std::vector<std::wstring>{ L"Instance commit failed; closeTransaction failed" }));
		// While the fault is set, revert cannot close the transaction either; once it is cleared,
		// a repeated revert succeeds.
		EXPECT_FALSE(instance->revert());
		store()->faults.closeTransaction = false;
		EXPECT_TRUE(instance->revert());
	}
	// Failed commits and reverts publish nothing.
	EXPECT_EQ(takeEvents(database), (std::vector<ReceivedEvent>{ { PeReverted, instance->getGuid(), false }, { PeReverted, instance->getGuid(), false } }));
}

// Changes the object, the name and a data stream in one checkout, so that revert has to undo all
// three kinds.
TEST_F(InstanceTest, RevertDropsChangesWhenTransactionsAreKept)
{
	Ref<Database> database = createDatabase(L"transactions=1");
	Ref<Instance> instance = database->createInstance(L"x");
	ASSERT_TRUE(instance && storeThing(instance, 1, L"kept"));

	ASSERT_TRUE(instance->checkout());
	Ref<Thing> changed = new Thing();
	changed->number = 2;
	ASSERT_TRUE(instance->setObject(changed));
	ASSERT_TRUE(instance->setName(L"gone"));
	ASSERT_TRUE(writeAll(instance->writeData(L"Data"), { 9 }));
	ASSERT_TRUE(instance->revert());

	EXPECT_EQ(instance->getName(), L"x");
	Ref<Thing> thing = checkedCast<Thing>(instance->getObject());
	ASSERT_TRUE(thing);
	EXPECT_EQ(thing->number, 1);
	EXPECT_FALSE(instance->readData(L"Data"));

	// Outside a checkout such a provider refuses changes.
	EXPECT_FALSE(instance->setName(L"y"));
	EXPECT_FALSE(instance->setObject(changed));
	EXPECT_FALSE(instance->writeData(L"Data"));
	EXPECT_FALSE(instance->remove());
}

TEST_F(InstanceTest, SetUpWithoutProviderInstanceIsReported)
{
	// Must be in place before initialize runs: the failed assertion is then logged and execution
	// continues, which lets initialize return false.
	korvane::test::AssertTestMode mode("continue");
	korvane::test::LogCapture errors;
	Ref<Instance> instance = new Instance(nullptr);
	EXPECT_FALSE(instance->initialize(nullptr, nullptr, nullptr));
	ASSERT_EQ(errors.lines().size(), 1u);
	EXPECT_NE(errors.lines()[0].find(L"\"providerInstance\""), std::wstring::npos) << errors.lines()[0];
	EXPECT_NE(errors.lines()[0].find(L"No provider instance"), std::wstring::npos) << errors.lines()[0];
	EXPECT_EQ(instance->getName(), L"");
}

TEST_F(InstanceTest, ThreadsReadOneInstanceAtOnce)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> instance = database->createInstance(L"g/x");
	ASSERT_TRUE(instance && storeThing(instance, 3, L"three"));
	const Guid guid = instance->getGuid();

	std::vector<std::thread> threads;
	std::atomic<int32_t> good{ 0 };
	for (int t = 0; t < 4; ++t)
	{
		// Captures by reference, so the threads must be joined before these locals go away.
		// Successes are counted in an atomic and checked once afterwards: 4 threads times 100
		// reads give 400.
		threads.emplace_back([&] {
			for (int i = 0; i < 100; ++i)
			{
				Ref<Thing> thing = database->getObjectReadOnly<Thing>(guid);
				if (thing && thing->number == 3 && instance->getName() == L"x")
					++good;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(good, 400);
}

}
