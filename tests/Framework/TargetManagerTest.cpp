#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Common/LogCapture.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Framework/ApplicationFixture.h"
#include "Framework/TargetManagerConnection.h"

using namespace korvane;
using namespace palisar;
using palisar::test::ScriptedState;

namespace
{

//! A listening socket on the loopback with a port of the system's choice.
class LoopbackListener
{
public:
	explicit LoopbackListener(int backlog = 1, int receiveBuffer = 0)
	{
		m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		EXPECT_GE(m_socket, 0);
		// Set before listening, so that accepted connections take it.
		if (receiveBuffer > 0)
		{
			EXPECT_EQ(0, ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)));
		}
		sockaddr_in address = {};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		EXPECT_EQ(0, ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
		EXPECT_EQ(0, ::listen(m_socket, backlog));
		socklen_t length = sizeof(address);
		EXPECT_EQ(0, ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length));
		port = ntohs(address.sin_port);
	}

	~LoopbackListener()
	{
		for (int peer : m_peers)
			::close(peer);
		::close(m_socket);
	}

	//! The next connection, waiting at most the ceiling; -1 when none came.
	int accept(int ceiling = 20000)
	{
		pollfd ready = { m_socket, POLLIN, 0 };
		if (::poll(&ready, 1, ceiling) <= 0)
			return -1;
		const int peer = ::accept(m_socket, nullptr, nullptr);
		if (peer >= 0)
			m_peers.push_back(peer);
		return peer;
	}

	//! Everything the peer sends until it closes; false when nothing arrived within the ceiling.
	static bool readToEnd(int peer, std::vector<uint8_t>& bytes, int ceiling = 20000)
	{
		for (;;)
		{
			pollfd ready = { peer, POLLIN, 0 };
			if (::poll(&ready, 1, ceiling) <= 0)
				return false;
			uint8_t buffer[256];
			const ssize_t count = ::recv(peer, buffer, sizeof(buffer), 0);
			if (count <= 0)
				return true;
			bytes.insert(bytes.end(), buffer, buffer + count);
		}
	}

	uint16_t port = 0;

private:
	int m_socket = -1;
	std::vector<int> m_peers;
};

float recordAt(const std::vector<uint8_t>& bytes, size_t record)
{
	const uint8_t* b = bytes.data() + record * 4;
	const uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
	float value = 0.0f;
	std::memcpy(&value, &bits, sizeof(value));
	return value;
}

class TargetManagerTest : public palisar::test::ApplicationFixture
{
protected:
	void connectTo(uint16_t port, bool databaseThread)
	{
		setRenderThread(false);
		settings->setProperty<PropertyString>(L"Palisar.TargetManager/Host", L"127.0.0.1");
		settings->setProperty<PropertyInteger>(L"Palisar.TargetManager/Port", port);
		settings->setProperty<PropertyBoolean>(L"Palisar.DatabaseThread", databaseThread);
	}

	//! Runs frames until the line was logged, at most the ceiling in frames (each a 1 ms sleep apart).
	bool framesUntil(const korvane::test::LogCapture& capture, const std::wstring& line, int32_t ceiling = 20000)
	{
		for (int32_t i = 0; i < ceiling; ++i)
		{
			for (const std::wstring& logged : capture.lines())
			{
				if (logged == line)
					return true;
			}
			if (!application->update())
				return false;
			::usleep(1000);
		}
		return false;
	}
};

// While the "Database events" thread runs, the listener gets one 4-byte little-endian record about
// every 100 ms, each the smoothed frame rate; without that thread it gets nothing at all.
TEST_F(TargetManagerTest, RecordsArriveOnlyWhileTheDatabaseThreadRuns)
{
	for (const bool databaseThread : { true, false })
	{
		SCOPED_TRACE(databaseThread);
		journal->clear();
		LoopbackListener listener;
		connectTo(listener.port, databaseThread);
		// Before the application connects: the records it sends all come after this.
		const auto start = std::chrono::steady_clock::now();
		makeApplication();
		Ref<ScriptedState> state;
		ASSERT_TRUE(createWith(state));
		ASSERT_TRUE(application->getTargetManagerConnection());
		EXPECT_EQ(databaseThread, application->hasDatabaseThread());
		const int peer = listener.accept();
		ASSERT_GE(peer, 0);

		std::vector<uint8_t> bytes;
		// Every rate the connection held, in order: none before the first frame, then each frame's.
		std::vector<float> rates{ 0.0f };
		// Frames run until three records are in (a ceiling of 20,000 frames), or a fixed 300 frames without the thread.
		for (int32_t frame = 0; frame < (databaseThread ? 20000 : 300); ++frame)
		{
			ASSERT_TRUE(application->update());
			rates.push_back(application->getFrameRate());
			::usleep(1000);
			pollfd ready = { peer, POLLIN, 0 };
			if (::poll(&ready, 1, 0) > 0)
			{
				uint8_t buffer[256];
				const ssize_t count = ::recv(peer, buffer, sizeof(buffer), 0);
				ASSERT_GT(count, 0);
				bytes.insert(bytes.end(), buffer, buffer + count);
			}
			if (bytes.size() >= 12)
				break;
		}
		application->destroy();
		application = nullptr;
		const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		ASSERT_TRUE(LoopbackListener::readToEnd(peer, bytes));

		if (!databaseThread)
		{
			EXPECT_TRUE(bytes.empty()) << bytes.size();
			continue;
		}
		ASSERT_GE(bytes.size(), 12u);
		EXPECT_EQ(0u, bytes.size() % 4);
		// One record per 100 ms slice: never twice that rate (plus the ones in flight at the end).
		const size_t records = bytes.size() / 4;
		EXPECT_LE(double(records), elapsed / 0.05 + 6.0) << records << " records in " << elapsed << " s";
		// Each record is the rate held when the thread sent it, so the records are rates of the run in
		// the order the frames stored them (some sent twice, most skipped). The last one need not be the
		// final frame's: that frame may end after the thread's last send.
		size_t held = 0;
		for (size_t i = 0; i < records; ++i)
		{
			while (held < rates.size() && rates[held] != recordAt(bytes, i))
				++held;
			ASSERT_LT(held, rates.size()) << "record " << i << " (" << recordAt(bytes, i) << ") is no rate held after the one before it";
		}
	}
}

// A target manager that closes its end: the next record fails, the connection is dropped with one
// line, and frames go on.
TEST_F(TargetManagerTest, ClosedConnectionIsDroppedWithOneLine)
{
	LoopbackListener listener;
	connectTo(listener.port, true);
	makeApplication();
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	const int peer = listener.accept();
	ASSERT_GE(peer, 0);
	korvane::test::LogCapture warnings(log::warning);
	::shutdown(peer, SHUT_RDWR);

	ASSERT_TRUE(framesUntil(warnings, L"Target manager connection dropped; connection closed"));
	for (int32_t i = 0; i < 10; ++i)
		ASSERT_TRUE(application->update());
	EXPECT_EQ((std::vector<std::wstring>{ L"Target manager connection dropped; connection closed" }), warnings.lines());
	EXPECT_FALSE(application->getTargetManagerConnection()->isConnected());
	EXPECT_FALSE(application->hasFailed());
	// The database thread stops before the captured lines go.
	application->destroy();
	application = nullptr;
}

// A host whose queue of connections is full does not answer: the connect gives up after its
// time-out, create goes on without a connection.
TEST_F(TargetManagerTest, HostThatDoesNotAnswerFailsTheConnectAndCreateGoesOn)
{
	LoopbackListener listener(0);
	// Fill the one place in the listener's queue; its further connection requests go unanswered.
	const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	address.sin_port = htons(listener.port);
	ASSERT_EQ(0, ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)));

	connectTo(listener.port, true);
	makeApplication();
	korvane::test::LogCapture errors(log::error);
	korvane::test::LogCapture warnings(log::warning);
	Ref<ScriptedState> state;
	ASSERT_TRUE(createWith(state));
	EXPECT_FALSE(application->getTargetManagerConnection());
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to connect to target manager" }), errors.lines());
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to connect to Target Manager; unable to debug" }), warnings.lines());
	ASSERT_TRUE(application->update());
	::close(filler);
}

// A target manager that stops reading: records pile up in the socket's buffers until one cannot go
// at once; that send fails instead of waiting, and the connection goes with one line.
TEST(TargetManagerConnectionTest, PeerThatStopsReadingNeverBlocksASend)
{
	// A small receive window keeps the count of records the buffers take low.
	LoopbackListener listener(1, 4096);
	Ref<TargetManagerConnection> connection = new TargetManagerConnection();
	ASSERT_TRUE(connection->connect(L"localhost", listener.port));
	const int peer = listener.accept();
	ASSERT_GE(peer, 0);
	connection->setFrameRate(60.0f);
	korvane::test::LogCapture warnings(log::warning);
	// The buffers on both ends take a few thousand records: a ceiling of a million.
	int64_t sent = 0;
	while (connection->isConnected() && sent < 1000000)
	{
		connection->update();
		++sent;
	}
	EXPECT_FALSE(connection->isConnected()) << sent;
	EXPECT_EQ((std::vector<std::wstring>{ L"Target manager connection dropped; target manager does not take the reports" }), warnings.lines());
	connection->update();
	EXPECT_EQ(1u, warnings.lines().size());
}

TEST(TargetManagerConnectionTest, PortsOutsideSixteenBitsAreRefused)
{
	for (const int32_t port : { -1, 65536 })
	{
		korvane::test::LogCapture errors(log::error);
		Ref<TargetManagerConnection> connection = new TargetManagerConnection();
		EXPECT_FALSE(connection->connect(L"127.0.0.1", port));
		EXPECT_FALSE(connection->isConnected());
		EXPECT_EQ((std::vector<std::wstring>{ L"Unable to connect to target manager" }), errors.lines());
	}
}

}
