/*
 * Runs the remote database client against a scripted peer that answers wrongly, late, in part or
 * not at all, and checks the result of the call, the lines logged and the state of the connection.
 * Most tests open under a generous time limit, shorten it only where a wait has to run out, and
 * start capturing the log after the open so that only the tested exchange is counted. A reply that
 * cannot be read to its end or names no message costs the connection. A whole message of the wrong
 * class, or a failure status, leaves it usable.
 */
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/ISerializer.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Remote/Messages/DbmGetGroupName.h"
#include "Database/Remote/Messages/MsgStringResult.h"
#include "Database/Remote/RemoteBus.h"
#include "Database/Remote/RemoteGroup.h"
#include "Database/Remote/RemoteInstance.h"
#include "Database/Remote/RemoteConnection.h"
#include "Database/Remote/RemoteDatabase.h"
#include "Database/Remote/RemoteStream.h"
#include "RemoteTestServer.h"
#include "ScriptedPeer.h"

namespace korvane::db
{
namespace remotetest
{

//! A registered class with a factory that is no message; counts how often one is made.
class Probe : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	// A count still at 0 after an exchange shows that the client turned the type name down before
	// making an object of it.
	Probe() { ++made; }

	bool serialize(ISerializer&) override { return true; }

	static inline int32_t made = 0;
};

// Registration with a factory makes the class creatable by name, so the test cannot pass merely
// because the name is unknown.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.db.remote.Probe", 0, Probe, ISerializable)

}

namespace
{

using remotetest::ScriptedPeer;
using remotetest::WireRequest;
using remotetest::WireWriter;
using remotetest::sendBytes;
//! The time limit of an exchange whose reply never comes (or stops), which the test waits out.
const int32_t Timeout = 200;
//! That of a reply that stops short: the part sent must be read well within it.
const int32_t StallTimeout = 1000;
//! That of every exchange the peer answers: a loaded machine may take long to run the peer.
const int32_t Generous = 120000;

/*! Runs the call and waits for it on the event of its return, up to a generous ceiling; should it
 * hang, the peer hangs up so that it returns, and the test fails.
 */
template <typename Call>
auto withinCeiling(ScriptedPeer& peer, Call call)
{
	// The call runs on another thread so that this one can stop waiting for it. The peer has to
	// hang up before get, which otherwise blocks for as long as the call does.
	auto result = std::async(std::launch::async, call);
	if (result.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
	{
		ADD_FAILURE() << "the call did not return";
		peer.hangUp();
	}
	return result.get();
}

//! Opened with the generous limit; a test that waits out a limit sets it for that exchange.
Ref<RemoteDatabase> openPeer(const ScriptedPeer& peer)
{
	Ref<RemoteDatabase> database = new RemoteDatabase();
	// Set before open, so the opening exchange runs under it too.
	database->setReplyTimeout(Generous);
	EXPECT_TRUE(database->open(ConnectionString(L"host=" + peer.host() + L";database=Content")));
	return database;
}

std::vector<uint8_t> handleReply(uint32_t handle)
{
	return WireWriter("korvane.db.MsgHandleResult").u32(handle).data();
}

std::vector<uint8_t> statReply(bool canRead, bool canWrite)
{
	// The caller chooses the first two flags; the members after them are fixed at false, 0 and 0.
	return WireWriter("korvane.db.StmStatResult").boolean(canRead).boolean(canWrite).boolean(false).i32(0).i32(0).data();
}

//! After the bad peer, a good server still serves a new connection.
void expectUsableAfterwards()
{
	// Declared first, the folder is destroyed last, after the database file in it has been closed.
	// The inner block ends the server before the provider it serves is closed.
	test::TempFolder folder;
	Ref<CompactDatabase> provider = new CompactDatabase();
	ASSERT_TRUE(provider->create(ConnectionString(L"fileName=" + folder.wide("content.compact"))));
	{
		remotetest::RemoteTestServer server(provider, L"Content");
		Ref<RemoteDatabase> database = new RemoteDatabase();
		ASSERT_TRUE(database->open(ConnectionString(L"host=" + server.host() + L";database=Content")));
		Ref<IProviderGroup> root = database->getRootGroup();
		ASSERT_TRUE(root);
		EXPECT_EQ(root->getName(), L"#Root");
		root = nullptr;
		database->close();
	}
	provider->close();
}

}

// Each case gets its own peer and connection, asks for the root group once and compares the exact
// error line. Cases whose connection must be gone then make a second request to see that it is not
// sent.
TEST(RemoteBadPeerTest, EveryBadAnswerToARequestFailsItWithOneErrorLine)
{
	struct Case
	{
		const char* what;
		ScriptedPeer::Script script;
		const wchar_t* line;
		// True only for the wrong class: that reply is read to its end, so the next one would
		// start at the right byte.
		bool connectionKept;
		//! Waiting before the request is sent, so that the limit only times what never comes.
		std::vector<uint8_t> sentBefore;
		int32_t timeout;
	};
	// The handle comes last in the reply, so the case that drops the final byte delivers three of
	// its four bytes.
	const std::vector<uint8_t> reply = handleReply(3);
	const ScriptedPeer::Script silent = [](int, const WireRequest&) { return true; };
	const Case cases[] = {
		{ "silent", silent,
			L"Remote database exchange failed; no reply to \"korvane.db.DbmGetRootGroup\" within 200 ms; connection closed", false, {}, Timeout },
		{ "truncated", silent,
			L"Remote database exchange failed; the reply to \"korvane.db.DbmGetRootGroup\" stopped short for 1000 ms; connection closed", false,
			std::vector<uint8_t>(reply.begin(), reply.begin() + 20), StallTimeout },
		{ "cut in its member", silent,
			L"Remote database exchange failed; the reply to \"korvane.db.DbmGetRootGroup\" stopped short for 1000 ms; connection closed", false,
			std::vector<uint8_t>(reply.begin(), reply.end() - 1), StallTimeout },
		{ "closing", [](int, const WireRequest&) { return false; },
			L"Remote database exchange failed; the server closed the connection before answering \"korvane.db.DbmGetRootGroup\"; connection closed", false, {}, Generous },
		{ "closing mid-reply", [&](int handle, const WireRequest&) { sendBytes(handle, std::vector<uint8_t>(reply.begin(), reply.begin() + 30)); return false; },
			L"Remote database exchange failed; the server closed the connection before answering \"korvane.db.DbmGetRootGroup\"; connection closed", false, {}, Generous },
		{ "unknown type", [](int handle, const WireRequest&) { sendBytes(handle, WireWriter("korvane.db.NoSuchReply").u32(3).data()); return true; },
			L"Remote database exchange failed; invalid reply to \"korvane.db.DbmGetRootGroup\"; connection closed", false, {}, Generous },
		{ "not a message", [](int handle, const WireRequest&) { sendBytes(handle, WireWriter("test.db.remote.Probe").data()); return true; },
			L"Remote database exchange failed; invalid reply to \"korvane.db.DbmGetRootGroup\"; connection closed", false, {}, Generous },
		{ "type by index", [](int handle, const WireRequest&) {
				sendBytes(handle, std::vector<uint8_t>{ 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0, 3, 0, 0, 0 });
				return true; },
			L"Remote database exchange failed; invalid reply to \"korvane.db.DbmGetRootGroup\"; connection closed", false, {}, Generous },
		{ "wrong class", [](int handle, const WireRequest&) { sendBytes(handle, WireWriter("korvane.db.MsgStatus").i32(0).data()); return true; },
			L"Remote database exchange failed; reply \"korvane.db.MsgStatus\" to \"korvane.db.DbmGetRootGroup\" where \"korvane.db.MsgHandleResult\" was expected", true, {}, Generous },
	};
	for (const Case& c : cases)
	{
		// The counter is static and would otherwise carry over from the case before.
		remotetest::Probe::made = 0;
		ScriptedPeer peer(c.script);
		Ref<RemoteDatabase> database = openPeer(peer);
		ASSERT_TRUE(database->getConnection()) << c.what;
		// The open has already succeeded under the generous limit, so a short one here affects
		// only the request below.
		database->getConnection()->setReplyTimeout(c.timeout);
		if (!c.sentBefore.empty())
		{
			ASSERT_TRUE(peer.sendNow(c.sentBefore)) << c.what;
		}
		test::LogCapture errors;
		EXPECT_FALSE(withinCeiling(peer, [&] { return database->getRootGroup(); })) << c.what;
		// Has to stop the test on a wrong count, because the next check reads the first line.
		ASSERT_EQ(errors.lines().size(), 1u) << c.what;
		EXPECT_EQ(errors.lines()[0], c.line) << c.what;
		EXPECT_EQ(database->getConnection()->isConnected(), c.connectionKept) << c.what;
		EXPECT_EQ(remotetest::Probe::made, 0) << c.what;

		// A dropped connection fails the next request at once, silently and without sending it.
		if (!c.connectionKept)
		{
			EXPECT_FALSE(database->getBus()) << c.what;
			EXPECT_EQ(errors.lines().size(), 1u) << c.what;
			EXPECT_EQ(peer.requestsSeen(), 1) << c.what;
		}
		database->close();
	}
	// Run once, after all the cases, in the same process that saw every bad reply.
	expectUsableAfterwards();
}

// The peer holds its reply back until the client has timed out, so the reply is late by order of
// events and not by a guess at timing.
TEST(RemoteBadPeerTest, LateReplyIsNeverTakenForTheNextOne)
{
	std::promise<void> clientGaveUp;
	// Declared before the peer, whose script refers to it, and so destroyed after it.
	std::shared_future<void> gaveUp = clientGaveUp.get_future().share();
	ScriptedPeer peer([&](int handle, const WireRequest& request) {
		if (request.type == "korvane.db.DbmGetRootGroup")
		{
			gaveUp.wait();
			sendBytes(handle, handleReply(3));
		}
		return true;
	});
	Ref<RemoteDatabase> database = openPeer(peer);
	database->getConnection()->setReplyTimeout(Timeout);
	test::LogCapture errors;
	// An EXPECT, so that even on failure the next line is reached and releases the waiting peer.
	EXPECT_FALSE(database->getRootGroup());
	clientGaveUp.set_value();
	// Had the connection stayed, this would read the late handle reply as the bus.
	EXPECT_FALSE(database->getBus());
	EXPECT_EQ(errors.lines().size(), 1u);
	// The bus request never left the client: the peer saw only the one for the root group.
	EXPECT_EQ(peer.requestsSeen(), 1);
	database->close();
}

TEST(RemoteBadPeerTest, FailureStatusInPlaceOfAnAnswerKeepsTheConnectionQuietly)
{
	ScriptedPeer peer([](int handle, const WireRequest& request) {
		// The root group request gets status 1 and every other request gets handle 8, so success
		// with the bus shows that the same connection still carries answers.
		if (request.type == "korvane.db.DbmGetRootGroup" && request.numbers.empty())
			sendBytes(handle, WireWriter("korvane.db.MsgStatus").i32(1).data());
		else
			sendBytes(handle, handleReply(8));
		return true;
	});
	Ref<RemoteDatabase> database = openPeer(peer);
	test::LogCapture errors;
	EXPECT_FALSE(database->getRootGroup());
	// A status is a proper answer that says no, so it fails the call without an error line, unlike
	// a reply of another wrong class.
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_TRUE(database->getConnection()->isConnected());
	Ref<IProviderBus> bus = database->getBus();
	EXPECT_TRUE(bus);
	bus = nullptr;
	database->close();
}

// The count in a reply is only a claim. The first case announces 2147483632 characters and sends
// 3, the second announces 4294967295 and sends none; the client must give up after its time limit.
TEST(RemoteBadPeerTest, CountsBeyondWhatArrivesFailWithinTheLimit)
{
	struct Case
	{
		const char* what;
		std::vector<uint8_t> reply;
	};
	const Case cases[] = {
		{ "string count near 2^31", WireWriter("korvane.db.MsgStringResult").u32(0x7FFFFFF0u).bytes("abc", 3).data() },
		{ "string count of 2^32 - 1", WireWriter("korvane.db.MsgStringResult").u32(0xFFFFFFFFu).data() },
	};
	for (const Case& c : cases)
	{
		ScriptedPeer peer([&](int handle, const WireRequest&) { sendBytes(handle, c.reply); return true; });
		Ref<RemoteDatabase> database = openPeer(peer);
		// The reply stops short of its count: that wait is timed out.
		database->getConnection()->setReplyTimeout(Timeout);
		test::LogCapture errors;
		// Sent straight through the connection, so the string reply is tested without a group
		// object around it.
		DbmGetGroupName request(1);
		EXPECT_FALSE(withinCeiling(peer, [&] { return database->getConnection()->sendMessage<MsgStringResult>(&request); })) << c.what;
		EXPECT_EQ(errors.lines().size(), 1u) << c.what;
		database->close();
	}

	// A child list claiming four billion handles, then the end of the connection.
	ScriptedPeer peer([](int handle, const WireRequest&) {
		// Two handles arrive of the 4294967295 announced. The hang-up ends the wait at once, so
		// the generous limit can stay.
		sendBytes(handle, WireWriter("korvane.db.MsgHandleArrayResult").u32(0xFFFFFFFFu).u32(1).u32(2).data());
		return false;
	});
	Ref<RemoteDatabase> database = openPeer(peer);
	test::LogCapture errors;
	RefArray<IProviderGroup> children;
	Ref<IProviderGroup> root = new RemoteGroup(database->getConnection(), 1);
	EXPECT_FALSE(root->getChildGroups(children));
	// The two handles that did arrive are not passed on either: a failed list leaves the array
	// empty.
	EXPECT_EQ(children.size(), 0u);
	EXPECT_EQ(errors.lines().size(), 1u);
	root = nullptr;
	database->close();
}

TEST(RemoteBadPeerTest, StreamAnswersThatDoNotFit)
{
	struct Case
	{
		const char* what;
		int32_t blockSize;
		int32_t result;
		// Counts the StmRead requests alone; the status request is added where the total is
		// checked.
		int32_t requests;
	};
	// blockSize answered to a read of 5000 bytes, and what the read returns.
	const Case cases[] = {
		{ "partial first block stops the read", 1000, 1000, 1 },
		{ "empty first block", 0, 0, 1 },
		{ "more than asked", 2048, 5000, 3 },
	};
	for (const Case& c : cases)
	{
		ScriptedPeer peer([&](int handle, const WireRequest& request) {
			if (request.type == "korvane.db.StmGetStat")
				sendBytes(handle, statReply(true, true));
			else if (request.type == "korvane.db.StmRead")
			{
				// The last read asks for 904: answering 2048 to it is more than asked.
				const int32_t n = std::min(c.blockSize, 2048);
				std::vector<uint8_t> block(size_t(n), 0x5A);
				sendBytes(handle, WireWriter("korvane.db.StmReadResult").i32(n).u32(uint32_t(n)).bytes(block.data(), block.size()).data());
			}
			else
				sendBytes(handle, WireWriter("korvane.db.MsgStatus").i32(0).data());
			return true;
		});
		Ref<RemoteDatabase> database = openPeer(peer);
		Ref<RemoteStream> stream = new RemoteStream(database->getConnection(), 4);
		// The 16 spare bytes stay 0 unless the client writes too far, as the peer fills its blocks
		// with 0x5A.
		std::vector<uint8_t> buffer(5000 + 16, 0);
		// A block of 1000 is shorter than the request, so the read ends there and returns 1000; an
		// empty one returns 0. Blocks of 2048 leave 5000 - 4096 = 904 for the third request, and
		// 2048 bytes in answer to that turn the whole read into -1, although two blocks had
		// arrived.
		const int32_t expected = c.blockSize > 2048 || c.requests == 3 ? -1 : c.result;
		EXPECT_EQ(stream->read(buffer.data(), 5000), expected) << c.what;
		// Nothing beyond the 5000 bytes asked for was touched.
		for (size_t i = 5000; i < buffer.size(); ++i)
			ASSERT_EQ(buffer[i], 0) << c.what;
		// The extra request is the one for the stream's status, so the three cases make 2, 2 and 4
		// in all.
		EXPECT_EQ(peer.requestsSeen(), 1 + c.requests) << c.what;
		stream->close();
		database->close();
	}

	// A write result above the bytes offered must not move past the caller's bytes.
	ScriptedPeer peer([](int handle, const WireRequest& request) {
		if (request.type == "korvane.db.StmGetStat")
			sendBytes(handle, statReply(false, true));
		else if (request.type == "korvane.db.StmWrite")
			sendBytes(handle, WireWriter("korvane.db.StmWriteResult").u32(4000).data());
		else
			sendBytes(handle, WireWriter("korvane.db.MsgStatus").i32(0).data());
		return true;
	});
	Ref<RemoteDatabase> database = openPeer(peer);
	Ref<RemoteStream> stream = new RemoteStream(database->getConnection(), 4);
	const std::vector<uint8_t> bytes(100, 1);
	// The peer claims 4000 bytes written out of 100. Taking that at its word would put the next
	// block 3900 bytes past the end of the vector, so the write fails as a whole.
	EXPECT_EQ(stream->write(bytes.data(), 100), -1);
	EXPECT_FALSE(stream->canRead());
	EXPECT_EQ(stream->tell(), -1);
	EXPECT_EQ(stream->available(), 0);
	EXPECT_EQ(stream->seek(IStream::SeekSet, 0), -1);
	stream->close();
	database->close();
}

// The first two members of the event reply arrive and the rest does not. The client must not
// report an event made up of the part it has.
TEST(RemoteBadPeerTest, MultiMemberReplyCutShortReportsNoEvent)
{
	ScriptedPeer peer([](int handle, const WireRequest& request) {
		if (request.type == "korvane.db.DbmGetBus")
			sendBytes(handle, handleReply(2));
		else if (request.type == "korvane.db.DbmGetEvent")
		{
			// Returning false after this ends the connection, so the missing members are known to
			// be lost without waiting for a time limit.
			sendBytes(handle, WireWriter("korvane.db.DbmGetEventResult").boolean(true).i32(2).data());
			return false;
		}
		else
			sendBytes(handle, WireWriter("korvane.db.MsgStatus").i32(0).data());
		return true;
	});
	Ref<RemoteDatabase> database = openPeer(peer);
	Ref<IProviderBus> bus = database->getBus();
	ASSERT_TRUE(bus);
	test::LogCapture errors;
	// Starts as PeInvalid so that a client copying the 2 that did arrive would be noticed.
	ProviderEvent event = PeInvalid;
	Guid eventId;
	bool remote = false;
	EXPECT_FALSE(bus->getEvent(event, eventId, remote));
	EXPECT_EQ(event, PeInvalid);
	EXPECT_EQ(errors.lines().size(), 1u);
	bus = nullptr;
	database->close();
}

// Covers the limit on the whole reply, which is twice the limit on a single wait. Without it, a
// peer sending one byte at a time could hold a call for as long as it liked.
TEST(RemoteBadPeerTest, AReplyTrickledPastItsDeadlineDropsTheConnection)
{
	// Each byte comes well within the time limit, the whole reply not within twice that.
	const int32_t timeout = 1000;
	const std::vector<uint8_t> reply = handleReply(3);
	// The type name takes 26 bytes and the handle 4, so the reply needs about 3 s or more at 100
	// ms a byte, well past the 2000 ms allowed, while each pause is a tenth of the 1000 ms limit.
	ScriptedPeer peer([&](int handle, const WireRequest&) {
		for (uint8_t byte : reply)
		{
			// Sending fails once the client has dropped the connection, which ends the script
			// early.
			if (!sendBytes(handle, std::vector<uint8_t>{ byte }))
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return true;
	});
	Ref<RemoteDatabase> database = openPeer(peer);
	ASSERT_TRUE(database->getConnection());
	database->getConnection()->setReplyTimeout(timeout);

	test::LogCapture errors;
	EXPECT_FALSE(withinCeiling(peer, [&] { return database->getRootGroup(); }));
	ASSERT_EQ(errors.lines().size(), 1u);
	// A peer held up for a whole second between two bytes is cut off by the time limit instead.
	const std::wstring line = errors.lines()[0];
	EXPECT_TRUE(line == L"Remote database exchange failed; the reply to \"korvane.db.DbmGetRootGroup\" was not complete within 2000 ms; connection closed"
		|| line == L"Remote database exchange failed; the reply to \"korvane.db.DbmGetRootGroup\" stopped short for 1000 ms; connection closed") << core::wideToNarrow(line);
	EXPECT_FALSE(database->getConnection()->isConnected());
	database->close();
}

// However the opening exchange goes wrong, the log holds just the line about the database, with
// none from the exchange itself, and no connection is left behind.
TEST(RemoteBadPeerTest, AFailedOpenWritesOneLine)
{
	struct Case
	{
		const char* what;
		ScriptedPeer::Script script;
		int32_t timeout;
	};
	const Case cases[] = {
		{ "silent", [](int, const WireRequest&) { return true; }, Timeout },
		{ "closing", [](int, const WireRequest&) { return false; }, Generous },
		{ "declining", [](int handle, const WireRequest&) { sendBytes(handle, WireWriter("korvane.db.MsgStatus").i32(3).data()); return true; }, Generous },
		{ "invalid", [](int handle, const WireRequest&) { sendBytes(handle, WireWriter("korvane.db.NoSuchReply").data()); return true; }, Generous },
	};
	for (const Case& c : cases)
	{
		// With true as the second argument the script answers the opening request as well; in the
		// other tests the open succeeds even with a silent script.
		ScriptedPeer peer(c.script, true);
		Ref<RemoteDatabase> database = new RemoteDatabase();
		// There is no connection yet to set the limit on, so it goes through the database.
		database->setReplyTimeout(c.timeout);
		test::LogCapture errors;
		EXPECT_FALSE(withinCeiling(peer, [&] { return database->open(ConnectionString(L"host=" + peer.host() + L";database=Content")); })) << c.what;
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Failed to open database; unable to open server database \"Content\"" }) << c.what;
		EXPECT_FALSE(database->getConnection()) << c.what;
	}
}

TEST(RemoteBadPeerTest, AStreamWhoseStatusGetsNoReplyIsNotHandedOut)
{
	// The stream's handle waits before it is asked for; its status never comes.
	ScriptedPeer peer([](int handle, const WireRequest& request) {
		// These two types get no answer here: the first is served by the reply sent in advance,
		// and the second is the one that has to time out.
		if (request.type != "korvane.db.DbmReadData" && request.type != "korvane.db.StmGetStat")
			sendBytes(handle, WireWriter("korvane.db.MsgStatus").i32(0).data());
		return true;
	});
	Ref<RemoteDatabase> database = openPeer(peer);
	database->getConnection()->setReplyTimeout(Timeout);
	// The handle is already waiting when readData asks for it, so the 200 ms run out on the status
	// request alone, which the error line names.
	ASSERT_TRUE(peer.sendNow(handleReply(9)));
	Ref<RemoteInstance> instance = new RemoteInstance(database->getConnection(), 5);
	test::LogCapture errors;
	// The handle did arrive, but a stream without its status is no use to a caller, so the result
	// is null.
	EXPECT_FALSE(withinCeiling(peer, [&] { return instance->readData(L"Data"); }));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{
		L"Remote instance readData failed; no reply to \"korvane.db.StmGetStat\" within 200 ms; connection closed" });
	// The instance is let go before the connection it was made with is closed.
	instance = nullptr;
	database->close();
}

}
