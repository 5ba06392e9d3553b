/*
 * Runs the remote database client against a test server and checks that it behaves like a direct
 * open of the same provider. The first fixture fills a compact or folder database through a direct
 * open, hands that provider to the server and opens client connections to it. Its tests compare
 * text descriptions of the two trees, read the requests the server recorded, or override single
 * answers to see how the client copes with a refusal. The second fixture covers opens that must
 * fail, and checks the logged message and that the network is not left started. Connections have
 * to close before the server goes, and the server before the direct open closes.
 */
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Local/LocalDatabase.h"
#include "Database/Remote/RemoteDatabase.h"
#include "Database/Remote/RemoteStream.h"
#include "Net/Network.h"
#include "../CompactTestSupport.h"
#include "RemoteTestServer.h"

namespace korvane::db
{
namespace
{

using compacttest::Sample;

// The term i >> 8 makes neighbouring blocks of 256 bytes differ, because i * 31 alone repeats
// after 256 in a byte. With seed 7, byte 0 is 7, byte 256 is 8 and byte 2048 is 15, so a transfer
// block that is lost, repeated or swapped shows up in a comparison.
std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
	std::vector<uint8_t> bytes(size);
	for (size_t i = 0; i < size; ++i)
		bytes[i] = uint8_t(i * 31 + seed + (i >> 8));
	return bytes;
}

// A negative result ends the loop just as the end of the stream does, so callers compare the bytes
// they get to notice a read that stopped early. Closing the stream is left to the caller.
std::vector<uint8_t> readAll(IStream* stream)
{
	std::vector<uint8_t> bytes;
	uint8_t buffer[1000];
	int32_t got;
	while ((got = stream->read(buffer, sizeof(buffer))) > 0)
		bytes.insert(bytes.end(), buffer, buffer + got);
	return bytes;
}

// True means that write accepted the full count, not that the bytes were stored: the close comes
// afterwards and its outcome is not part of the result. A null stream gives false, so the result
// of writeData can be passed in unchecked.
bool writeAll(IStream* stream, const std::vector<uint8_t>& bytes)
{
	if (!stream)
		return false;
	const bool written = stream->write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
	stream->close();
	return written;
}

//! A created instance comes checked out already.
bool store(Instance* instance, int32_t number, const std::wstring& text, bool created = false)
{
	Ref<Sample> sample = new Sample();
	sample->number = number;
	sample->text = text;
	// The chain stops at the first step that fails, so a null instance is never touched and
	// nothing is committed after a failed setObject. A failure after checkout leaves the instance
	// checked out, as there is no revert here.
	return instance && (created || instance->checkout()) && instance->setObject(sample) && instance->commit();
}

// The instance must not be null. writeAll closes the stream before the commit runs, which matters
// for remote streams, where buffered bytes may leave only at the close.
bool storeData(Instance* instance, const std::wstring& name, const std::vector<uint8_t>& bytes)
{
	return instance->checkout() && writeAll(instance->writeData(name), bytes) && instance->commit();
}

// Writes a group's instances first and then descends into its child groups, in the order the
// iterators give. Nothing is sorted, so two descriptions are equal only if the children are listed
// in the same order too.
void describeGroup(Group* group, std::wstring& out)
{
	out += L"G " + group->getPath() + L"\n";
	for (auto it = group->childInstancesBegin(); it != group->childInstancesEnd(); ++it)
	{
		Instance* instance = *it;
		out += L"I " + instance->getPath() + L" " + instance->getGuid().format() + L" " + instance->getPrimaryTypeName();
		if (Ref<Sample> sample = checkedCast<Sample>(instance->getObject()))
			out += L" object " + std::to_wstring(sample->number) + L" " + sample->text;
		std::vector<std::wstring> names;
		instance->getDataNames(names);
		for (const std::wstring& name : names)
		{
			Ref<IStream> stream = instance->readData(name);
			// Data that cannot be opened is described as 0 bytes with sum 0, so the description
			// still completes and the difference shows in the comparison.
			const std::vector<uint8_t> bytes = stream ? readAll(stream) : std::vector<uint8_t>();
			// The sum depends on the order of the bytes and wraps at 32 bits: bytes 1, 2 give 1 *
			// 131 + 2 = 133, while 2, 1 give 263.
			uint32_t sum = 0;
			for (uint8_t b : bytes)
				sum = sum * 131 + b;
			out += L" data " + name + L" " + std::to_wstring(bytes.size()) + L" " + std::to_wstring(sum);
			if (stream)
				stream->close();
		}
		out += L"\n";
	}
	for (auto it = group->childGroupsBegin(); it != group->childGroupsEnd(); ++it)
		describeGroup(*it, out);
}

std::wstring describe(Database* database)
{
	std::wstring out;
	describeGroup(database->getRootGroup(), out);
	return out;
}

// Keeps the order in which the requests arrived. The second number of a StmRead request is the
// byte count the client asked for.
std::vector<int32_t> readSizesAsked(const std::vector<remotetest::WireRequest>& requests)
{
	std::vector<int32_t> sizes;
	for (const remotetest::WireRequest& request : requests)
	{
		if (request.type == "korvane.db.StmRead")
			sizes.push_back(request.numbers[1]);
	}
	return sizes;
}

}

/*! A compact or folder database, filled through a direct open and served by the test server
 * under the name "Content".
 */
class RemoteDatabaseTest : public testing::TestWithParam<const char*>
{
protected:
	void SetUp() override
	{
		const std::string kind = GetParam();
		if (kind == "compact")
		{
			m_provider = new CompactDatabase();
			ASSERT_TRUE(m_provider->create(ConnectionString(L"fileName=" + m_folder.wide("content.compact"))));
		}
		else
		{
			m_provider = new LocalDatabase();
			ASSERT_TRUE(m_provider->create(ConnectionString(L"binary=yes;eventFile=no;groupPath=" + m_folder.wide("db"))));
		}
		m_direct = new Database();
		ASSERT_TRUE(m_direct->openProvider(m_provider));

		// The numbers 1 to 4 tell the objects apart in the tests below, so changing one here means
		// changing the expectations there.
		ASSERT_TRUE(store(m_direct->createInstance(L"Readme"), 1, L"read me", true));
		// The last character lies outside ASCII, so an encoding that loses it on the way shows up
		// in the comparison.
		ASSERT_TRUE(store(m_direct->createInstance(L"Levels/World1/Start"), 2, L"start \u00E5", true));
		ASSERT_TRUE(store(m_direct->createInstance(L"Levels/World1/End"), 3, L"end", true));
		Ref<Instance> big = m_direct->createInstance(L"Levels/Big");
		ASSERT_TRUE(store(big, 4, L"big", true));
		// 5000 bytes do not fit in two reads of 2048, so reading this stream remotely takes a
		// third, shorter one.
		ASSERT_TRUE(storeData(big, L"Payload", pattern(5000, 7)));
		ASSERT_TRUE(storeData(big, L"Small", pattern(10, 1)));

		m_server = std::make_unique<remotetest::RemoteTestServer>(m_provider, L"Content");
	}

	void TearDown() override
	{
		// The connections close while the server can still answer them. After that the server lets
		// go of the provider, and only then does the direct open close.
		for (Database* database : m_remotes)
			database->close();
		m_remotes.clear();
		m_server.reset();
		m_direct->close();
	}

	std::wstring connection(const std::wstring& name = L"Content") const
	{
		return L"provider=korvane.db.RemoteDatabase;host=" + m_server->host() + L";database=" + name;
	}

	// A failed open is reported but the database is still returned, because the ASSERT macros
	// cannot be used in a function that returns a value. The database is also kept in m_remotes
	// for TearDown to close; a test that closes it itself clears that list.
	Ref<Database> openRemote()
	{
		Ref<Database> database = new Database();
		EXPECT_TRUE(database->open(ConnectionString(connection())));
		m_remotes.push_back(database);
		return database;
	}

	test::TempFolder m_folder;
	Ref<IProviderDatabase> m_provider;
	Ref<Database> m_direct;
	std::unique_ptr<remotetest::RemoteTestServer> m_server;
	std::vector<Ref<Database>> m_remotes;
};

// Runs each TEST_P below twice, once for each kind of provider.
INSTANTIATE_TEST_SUITE_P(Served, RemoteDatabaseTest, testing::Values("compact", "folder"));

TEST_P(RemoteDatabaseTest, SeesTheSameTreeAsADirectOpen)
{
	Ref<Database> remote = openRemote();
	const std::wstring seen = describe(remote);
	// A fresh mirror lists children in the provider's order, as the server does.
	Ref<Database> direct = new Database();
	ASSERT_TRUE(direct->openProvider(m_provider));
	EXPECT_EQ(seen, describe(direct));
	// Equality alone would also hold for two descriptions that lack the same things, so some known
	// content is looked for as well.
	EXPECT_NE(seen.find(L"/Readme "), std::wstring::npos);
	EXPECT_NE(seen.find(L"object 2 start \u00E5"), std::wstring::npos);
	EXPECT_NE(seen.find(L"data Payload 5000"), std::wstring::npos);

	Ref<Instance> start = remote->getInstanceByPath(L"Levels/World1/Start", &Sample::getClassTypeInfo());
	ASSERT_TRUE(start);
	// The lookup by guid must lead to the same instance as the lookup by path, not to a second one
	// for the same data.
	EXPECT_EQ(remote->getInstance(start->getGuid()), start);
	Ref<Sample> sample = remote->getObjectReadOnly<Sample>(start->getGuid());
	ASSERT_TRUE(sample);
	EXPECT_EQ(sample->number, 2);
}

TEST_P(RemoteDatabaseTest, FiveThousandBytesTravelInThreeReads)
{
	Ref<Database> remote = openRemote();
	Ref<Instance> big = remote->getInstanceByPath(L"Levels/Big");
	ASSERT_TRUE(big);
	Ref<IStream> stream = big->readData(L"Payload");
	ASSERT_TRUE(stream);
	// Forgets what opening the database and the stream sent, so the recorded reads belong to the
	// call below.
	m_server->clearRequests();

	std::vector<uint8_t> bytes(6000);
	EXPECT_EQ(stream->read(bytes.data(), 5000), 5000);
	bytes.resize(5000);
	EXPECT_EQ(bytes, pattern(5000, 7));
	// One read of 5000 is split as 2048 + 2048 + 904. The last request asks only for what remains,
	// although the buffer has room for 6000 bytes.
	EXPECT_EQ(readSizesAsked(m_server->requests()), (std::vector<int32_t>{ 2048, 2048, 904 }));
	stream->close();
}

TEST_P(RemoteDatabaseTest, WritesReachTheServedDatabase)
{
	Ref<Database> remote = openRemote();
	Ref<Instance> created = remote->createInstance(L"Levels/World2/New");
	ASSERT_TRUE(created);
	ASSERT_TRUE(store(created, 42, L"written remotely", true));
	ASSERT_TRUE(storeData(created, L"Blob", pattern(4500, 9)));
	ASSERT_TRUE(store(remote->getInstanceByPath(L"Readme"), 5, L"changed"));
	// The guid is taken while the connection is still open, to be compared after it has closed.
	const Guid guid = created->getGuid();

	// Closing here, before the provider is opened afresh, also shows that the client gave back all
	// its handles. The list is cleared so that TearDown does not close this database again.
	remote->close();
	m_remotes.clear();
	EXPECT_EQ(m_server->liveHandles(), 0u);

	// A fresh mirror of the served provider sees what the remote side wrote.
	Ref<Database> fresh = new Database();
	ASSERT_TRUE(fresh->openProvider(m_provider));
	Ref<Instance> seen = fresh->getInstanceByPath(L"Levels/World2/New");
	ASSERT_TRUE(seen);
	EXPECT_EQ(seen->getGuid(), guid);
	Ref<Sample> sample = checkedCast<Sample>(seen->getObject());
	ASSERT_TRUE(sample);
	EXPECT_EQ(sample->number, 42);
	EXPECT_EQ(sample->text, L"written remotely");
	Ref<IStream> blob = seen->readData(L"Blob");
	ASSERT_TRUE(blob);
	EXPECT_EQ(readAll(blob), pattern(4500, 9));
	blob->close();
	Ref<Sample> readme = checkedCast<Sample>(fresh->getInstanceByPath(L"Readme")->getObject());
	ASSERT_TRUE(readme);
	EXPECT_EQ(readme->number, 5);

	// And a second remote open agrees with it.
	EXPECT_EQ(describe(openRemote()), describe(fresh));
}

TEST_P(RemoteDatabaseTest, EventsReachTheOtherConnection)
{
	Ref<Database> first = openRemote();
	Ref<Database> second = openRemote();
	Ref<Instance> readme = first->getInstanceByPath(L"Readme");
	ASSERT_TRUE(readme);
	// A checkout and commit without any change between them is enough to raise the event.
	ASSERT_TRUE(readme->checkout());
	ASSERT_TRUE(readme->commit());

	ProviderEvent event;
	Guid eventId;
	// Starts as the opposite of what the first connection should report, so the false below must
	// come from the call. It is then false before the second connection is asked, where true is
	// expected.
	bool remoteFlag = true;
	ASSERT_TRUE(first->getEvent(event, eventId, remoteFlag));
	EXPECT_EQ(event, PeCommited);
	EXPECT_EQ(eventId, readme->getGuid());
	EXPECT_FALSE(remoteFlag);
	ASSERT_TRUE(second->getEvent(event, eventId, remoteFlag));
	EXPECT_EQ(event, PeCommited);
	EXPECT_EQ(eventId, readme->getGuid());
	EXPECT_TRUE(remoteFlag);
	// The other connection gets exactly one event for the commit; the checkout adds none.
	EXPECT_FALSE(second->getEvent(event, eventId, remoteFlag));
}

TEST_P(RemoteDatabaseTest, CloseReleasesEveryHandleAndLaterCallsSendNothing)
{
	Ref<RemoteDatabase> provider = new RemoteDatabase();
	ASSERT_TRUE(provider->open(ConnectionString(connection())));
	Ref<IProviderGroup> root = provider->getRootGroup();
	ASSERT_TRUE(root);
	RefArray<IProviderGroup> children;
	// The null entry shows that getChildGroups appends instead of replacing: it and the one child
	// group, Levels, make the size 2.
	children.push_back(nullptr);
	ASSERT_TRUE(root->getChildGroups(children));
	EXPECT_EQ(children.size(), 2u);
	// Dropping the child group gives its handle back to the server, which leaves only the root's.
	children.clear();
	EXPECT_EQ(m_server->liveHandles(), 1u);

	provider->close();
	// Cleared after the close, so that only what the group sends from here on would be recorded.
	m_server->clearRequests();
	// The group outlives its connection. Its calls then give an empty name or a failure, and
	// releasing it must not try to give back a handle either.
	EXPECT_EQ(root->getName(), L"");
	EXPECT_FALSE(root->getChildGroups(children));
	root = nullptr;
	EXPECT_TRUE(m_server->requests().empty());
}

TEST_P(RemoteDatabaseTest, ThreadsShareOneConnection)
{
	Ref<Database> remote = openRemote();
	const std::pair<const wchar_t*, int32_t> expected[] = {
		{ L"Readme", 1 }, { L"Levels/World1/Start", 2 }, { L"Levels/World1/End", 3 }, { L"Levels/Big", 4 }
	};
	// The instances are looked up before the threads start, so the threads share only the reading
	// of objects.
	std::vector<Ref<Instance>> instances;
	for (const auto& [path, number] : expected)
		instances.push_back(remote->getInstanceByPath(path));

	// Each exchange runs whole under the connection's lock, so no thread reads another's reply.
	std::atomic<int32_t> wrong{ 0 };
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
	{
		// t is captured by value because the loop goes on changing it while the threads run. What
		// is captured by reference lives until after the joins.
		threads.emplace_back([&, t] {
			for (int round = 0; round < 10; ++round)
			{
				// The start is shifted per thread, so in the same round the four threads want
				// different objects: thread 1 in round 3 takes index 4 % 4 = 0, Readme, while
				// thread 2 takes index 1. A mixed-up reply would then carry the wrong number.
				const size_t i = size_t(t + round) % instances.size();
				Ref<Sample> sample = instances[i] ? checkedCast<Sample>(instances[i]->getObject()) : nullptr;
				if (!sample || sample->number != expected[i].second)
					++wrong;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(wrong.load(), 0);
}

TEST_P(RemoteDatabaseTest, ServerRefusalsFailTheCall)
{
	Ref<Database> remote = openRemote();
	Ref<Instance> readme = remote->getInstanceByPath(L"Readme");
	ASSERT_TRUE(readme);
	test::LogCapture errors;
	// No such data stream: the server answers a failure status in place of a handle.
	EXPECT_FALSE(readme->readData(L"Missing"));
	// Data that does not exist is an ordinary answer and leaves no log line, unlike a refused
	// StmGetStat in a later test.
	EXPECT_TRUE(errors.lines().empty());
}

TEST_P(RemoteDatabaseTest, AWriteTheServerDoesNotTakeIsNeverReportedStored)
{
	// Only the folder kind is checked for getting its old content back after the revert.
	const bool transactions = std::string(GetParam()) == "folder";
	struct Case
	{
		const char* what;
		std::string request;
		std::vector<uint8_t> answer;
		//! Whether the flush at the end of setObject meets the refusal.
		bool seenBySetObject;
	};
	// The first two cases refuse the write itself, once with a failure status and once with a
	// result of 0 bytes taken. In the third the write succeeds and only the close is refused,
	// which comes too late for setObject to report.
	const Case cases[] = {
		{ "write declined", "korvane.db.StmWrite", remotetest::WireWriter("korvane.db.MsgStatus").i32(1).data(), true },
		{ "write taken as nothing", "korvane.db.StmWrite", remotetest::WireWriter("korvane.db.StmWriteResult").u32(0).data(), true },
		{ "close declined", "korvane.db.StmClose", remotetest::WireWriter("korvane.db.MsgStatus").i32(1).data(), false },
	};
	const std::wstring commitFailed = L"Instance commit failed; commitTransaction failed";
	for (const Case& c : cases)
	{
		for (const bool data : { false, true })
		{
			SCOPED_TRACE(std::string(c.what) + (data ? " (data)" : " (object)"));
			Ref<Database> remote = openRemote();
			Ref<Instance> readme = remote->getInstanceByPath(L"Readme");
			ASSERT_TRUE(readme);
			ASSERT_TRUE(readme->checkout());

			// Only the request type of this case gets the prepared answer; an empty optional
			// leaves the request to the server. The lambda refers to c, so the override has to be
			// removed before the round ends.
			m_server->setOverride([&](const remotetest::WireRequest& request) -> std::optional<std::vector<uint8_t>> {
				if (request.type == c.request)
					return c.answer;
				return std::nullopt;
			});
			test::LogCapture errors;
			std::vector<std::wstring> lines;
			if (data)
			{
				// The bytes wait in the buffer until the close, which cannot report.
				EXPECT_TRUE(writeAll(readme->writeData(L"Note"), pattern(100, 3)));
				lines.push_back(L"Remote instance commitTransaction failed; the server did not take everything written to data stream \"Note\"");
			}
			else
			{
				Ref<Sample> sample = new Sample();
				sample->number = 99;
				// The three cases differ here: setObject fails for both refused writes but
				// succeeds when only the close is refused, and then the commit is what has to
				// report it.
				EXPECT_EQ(readme->setObject(sample), !c.seenBySetObject);
				if (c.seenBySetObject)
					lines.push_back(L"Instance setObject failed; the provider did not take the whole object");
				lines.push_back(L"Remote instance commitTransaction failed; the server did not take everything written to the object");
			}
			// The server answers normally again before the commit, so the failure below comes from
			// what the client remembers of the refused request.
			m_server->setOverride(nullptr);

			EXPECT_FALSE(readme->commit());
			lines.push_back(commitFailed);
			// The whole log is compared, including its order. A declined write of an object gives
			// three lines: setObject, commitTransaction and the commit. A declined close gives
			// only the last two, as does data in all three cases.
			EXPECT_EQ(errors.lines(), lines);
			// Asked again, the commit fails again: the refused write is not forgotten.
			EXPECT_FALSE(readme->commit());
			EXPECT_TRUE(readme->revert());

			if (transactions)
			{
				// The server dropped the changes: the old object and no new data.
				Ref<Sample> stored = checkedCast<Sample>(readme->getObject());
				ASSERT_TRUE(stored);
				// 1 is the number the fixture stored in Readme; the refused object carried 99.
				EXPECT_EQ(stored->number, 1);
				std::vector<std::wstring> names;
				EXPECT_EQ(readme->getDataNames(names), 0u);
			}

			// The next change goes through.
			EXPECT_TRUE(store(readme, 7, L"after"));
			EXPECT_EQ(checkedCast<Sample>(readme->getObject())->number, 7);
			// Puts the fixture's object back, because the next round expects to find number 1
			// again after its revert.
			EXPECT_TRUE(store(readme, 1, L"read me"));
			// Each round opens its own connection, so this one is closed and taken off the list
			// before the next begins.
			remote->close();
			m_remotes.clear();
		}
	}
}

TEST_P(RemoteDatabaseTest, AStreamWithoutStatusIsNotHandedOut)
{
	Ref<Database> remote = openRemote();
	Ref<Instance> big = remote->getInstanceByPath(L"Levels/Big");
	ASSERT_TRUE(big);
	// Taken as a baseline because the open database and its instances may hold handles of their
	// own.
	const size_t handlesBefore = m_server->liveHandles();

	// The server still opens the stream and gives out a handle, but the client's question about
	// its status is declined. The client then has to fail the call and close that handle itself.
	m_server->setOverride([](const remotetest::WireRequest& request) -> std::optional<std::vector<uint8_t>> {
		if (request.type == "korvane.db.StmGetStat")
			return remotetest::WireWriter("korvane.db.MsgStatus").i32(1).data();
		return std::nullopt;
	});
	test::LogCapture errors;
	EXPECT_FALSE(big->readData(L"Payload"));
	EXPECT_FALSE(big->getObject());
	ASSERT_TRUE(big->checkout());
	EXPECT_FALSE(big->writeData(L"Other"));
	EXPECT_TRUE(big->revert());
	// One line for each of the three failed calls, in the order they were made; the checkout and
	// the revert add none.
	EXPECT_EQ(errors.lines(), (std::vector<std::wstring>{
		L"Remote instance readData failed; the server declined \"korvane.db.StmGetStat\" with status 1",
		L"Remote instance readObject failed; the server declined \"korvane.db.StmGetStat\" with status 1",
		L"Remote instance writeData failed; the server declined \"korvane.db.StmGetStat\" with status 1" }));
	// Each handle the server gave was closed again.
	EXPECT_EQ(m_server->liveHandles(), handlesBefore);
	m_server->setOverride(nullptr);

	// A stream that cannot do what it was asked for is not handed out either.
	m_server->setOverride([](const remotetest::WireRequest& request) -> std::optional<std::vector<uint8_t>> {
		// This time the status request succeeds, but its answer has all three flags false, so the
		// refusal to hand out the stream is the client's own decision.
		if (request.type == "korvane.db.StmGetStat")
			return remotetest::WireWriter("korvane.db.StmStatResult").boolean(false).boolean(false).boolean(false).i32(0).i32(0).data();
		return std::nullopt;
	});
	EXPECT_FALSE(big->readData(L"Payload"));
	m_server->setOverride(nullptr);
	// Only the last line is compared, as the capture still holds the three lines from above.
	EXPECT_EQ(errors.lines().back(), L"Remote instance readData failed; the server's stream cannot be read");

	// With the override gone, the same instance reads its data in full, so the earlier failures
	// left nothing behind that blocks it.
	Ref<IStream> stream = big->readData(L"Payload");
	ASSERT_TRUE(stream);
	EXPECT_EQ(readAll(stream), pattern(5000, 7));
	stream->close();
}

// Needs no served database, since the opens tested here are expected to fail.
class RemoteOpenTest : public testing::Test
{
protected:
	// The local reference goes away on return, so a test can compare the network's start count
	// afterwards without this database still holding a start.
	bool open(const std::wstring& connectionString)
	{
		Ref<RemoteDatabase> database = new RemoteDatabase();
		return database->open(ConnectionString(connectionString));
	}
};

TEST_F(RemoteOpenTest, MissingKeysFailQuietlyWithoutStartingTheNetwork)
{
	test::LogCapture errors;
	// The count is compared with its value beforehand, not with zero, so the test does not depend
	// on what else has the network started.
	const int32_t started = net::Network::getStartCount();
	EXPECT_FALSE(open(L"host=127.0.0.1"));
	EXPECT_FALSE(open(L"database=Content"));
	EXPECT_FALSE(open(L""));
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_EQ(net::Network::getStartCount(), started);

	Ref<RemoteDatabase> database = new RemoteDatabase();
	// Both keys are present here, so it is create itself that is refused, and it is as quiet as a
	// missing key.
	EXPECT_FALSE(database->create(ConnectionString(L"host=127.0.0.1;database=Content")));
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(RemoteOpenTest, PortsOutsideTheirRangeAreRefused)
{
	// 0 and 65536 lie just outside the range. Cut down to 16 bits, 65536 would become 0 and 70000
	// would become 4464, a valid port, so the check has to come before any narrowing. An empty
	// port after the colon is refused too and does not fall back to the default.
	const wchar_t* const ports[] = { L"70000", L"0", L"abc", L"-5", L"", L"65536" };
	for (const wchar_t* port : ports)
	{
		// A new capture for each port, so the count of one line below covers that port alone.
		test::LogCapture errors;
		EXPECT_FALSE(open(L"host=127.0.0.1:" + std::wstring(port) + L";database=Content")) << port;
		ASSERT_EQ(errors.lines().size(), 1u) << port;
		EXPECT_EQ(errors.lines()[0], L"Failed to open database; port \"" + std::wstring(port) + L"\" of host \"127.0.0.1\" is not a number from 1 to 65535");
	}
}

TEST_F(RemoteOpenTest, UnreachableServerIsNamedWithItsPort)
{
	uint16_t port;
	{
		// The listener supplies a usable port number and is gone at the end of the block, so the
		// open below finds nobody listening there.
		remotetest::LoopbackListener listener;
		port = listener.port();
	}
	test::LogCapture errors;
	const int32_t started = net::Network::getStartCount();
	EXPECT_FALSE(open(L"host=127.0.0.1:" + std::to_wstring(port) + L";database=Content"));
	ASSERT_EQ(errors.lines().size(), 1u);
	EXPECT_EQ(errors.lines()[0], L"Failed to open database; unable to connect to server \"127.0.0.1\" (port " + std::to_wstring(port) + L")");
	// The connection attempt may start the network, but a failed open must leave the count as it
	// was.
	EXPECT_EQ(net::Network::getStartCount(), started);
}

TEST_F(RemoteOpenTest, HostWithoutPortUsesTheDefault)
{
	test::LogCapture errors;
	// Nothing listens on the loopback address's port 33666 in the tests.
	EXPECT_FALSE(open(L"host=127.0.0.1;database=Content"));
	ASSERT_EQ(errors.lines().size(), 1u);
	EXPECT_EQ(errors.lines()[0], L"Failed to open database; unable to connect to server \"127.0.0.1\" (port 33666)");
}

TEST_F(RemoteOpenTest, UnknownServerDatabaseFailsTheOpen)
{
	test::TempFolder folder;
	Ref<CompactDatabase> provider = new CompactDatabase();
	ASSERT_TRUE(provider->create(ConnectionString(L"fileName=" + folder.wide("content.compact"))));
	{
		// The block makes the client and then the server go away before the provider is closed
		// below.
		remotetest::RemoteTestServer server(provider, L"Content");
		test::LogCapture errors;
		Ref<RemoteDatabase> database = new RemoteDatabase();
		// The server is reached here and the refusal concerns only the name, so the message speaks
		// of the server database and not of the connection.
		EXPECT_FALSE(database->open(ConnectionString(L"host=" + server.host() + L";database=Other")));
		ASSERT_EQ(errors.lines().size(), 1u);
		EXPECT_EQ(errors.lines()[0], L"Failed to open database; unable to open server database \"Other\"");
		// The connection is dropped, so nothing more reaches the server through it.
		EXPECT_EQ(database->getConnection(), nullptr);
		EXPECT_FALSE(database->getRootGroup());
	}
	provider->close();
}

}
