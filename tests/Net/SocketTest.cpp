/*
 * Tests the TCP classes over real loopback connections inside one process. A Listener takes a free
 * port, and connect joins a TcpSocket to it and keeps the raw descriptor of the far end, so a test
 * can use the library on one side and plain socket calls on the other. connect returns before
 * accept is called, on the same thread; this works because the system completes a connection into
 * the listen queue by itself.
 */
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>
#include "Net/Network.h"
#include "Net/SocketAddressIPv4.h"
#include "Net/SocketAddressIPv6.h"
#include "Net/SocketStream.h"
#include "Net/TcpSocket.h"

namespace korvane::net
{
namespace
{

//! A listening socket on the loopback address, with the test's raw end of each connection.
class Listener
{
public:
	// The port is left at 0, so the system picks a free one at bind and tests do not compete for a
	// fixed number. getsockname can tell it only after that. The checks are EXPECT because ASSERT
	// returns from the function, which a constructor does not allow.
	Listener()
	{
		m_handle = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		EXPECT_EQ(::bind(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
		EXPECT_EQ(::listen(m_handle, 4), 0);
		socklen_t length = sizeof(address);
		getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &length);
		m_port = ntohs(address.sin_port);
	}

	~Listener() { ::close(m_handle); }

	uint16_t port() const { return m_port; }

	// Blocks until a connection is waiting. The caller owns the descriptor and has to close it; -1
	// means failure.
	int accept() { return ::accept(m_handle, nullptr, nullptr); }

private:
	int m_handle;
	uint16_t m_port;
};

//! Waits until the socket has something to read (data or the end).
void waitReadable(int handle)
{
	// poll gives 0 when the five seconds run out, which fails the check instead of hanging the
	// run. The assertion leaves this helper only; the calling test goes on.
	pollfd entry{ handle, POLLIN, 0 };
	ASSERT_EQ(poll(&entry, 1, 5000), 1);
}

// The data has to go out in one call, which holds for the few bytes sent here. With MSG_NOSIGNAL a
// closed far end gives an error instead of ending the process.
void sendAll(int handle, const void* data, size_t size)
{
	ASSERT_EQ(::send(handle, data, size, MSG_NOSIGNAL), ssize_t(size));
}

struct Connected
{
	Ref<TcpSocket> socket;
	// Owned by this object. A test that closes it early has to set it back to -1, or the
	// destructor would close a number that may by then belong to another descriptor.
	int peer = -1;

	~Connected()
	{
		if (peer != -1)
			::close(peer);
	}
};

// Fills an out parameter because ASSERT needs a function that returns void. If the connection
// fails, peer stays -1.
void connect(Listener& listener, Connected& out, const wchar_t* host = L"127.0.0.1")
{
	out.socket = new TcpSocket();
	ASSERT_TRUE(out.socket->connect(SocketAddressIPv4(host, listener.port())));
	out.peer = listener.accept();
	ASSERT_NE(out.peer, -1);
}

}

TEST(SocketTest, NetworkCountsEachStart)
{
	// Compared with the count found at the start and not with zero, since other code in the
	// process may hold a start of its own. Each initialize needs its own finalize.
	const int32_t before = Network::getStartCount();
	EXPECT_TRUE(Network::initialize());
	EXPECT_TRUE(Network::initialize());
	EXPECT_EQ(Network::getStartCount(), before + 2);
	Network::finalize();
	Network::finalize();
	EXPECT_EQ(Network::getStartCount(), before);
}

TEST(SocketTest, TypeNamesAndBases)
{
	EXPECT_STREQ(Socket::getClassTypeInfo().getName(), L"korvane.net.Socket");
	EXPECT_EQ(TcpSocket::getClassTypeInfo().getBase(), &Socket::getClassTypeInfo());
	EXPECT_STREQ(SocketAddressIPv4::getClassTypeInfo().getBase()->getName(), L"korvane.net.SocketAddress");
	EXPECT_STREQ(SocketAddressIPv6::getClassTypeInfo().getBase()->getName(), L"korvane.net.SocketAddress");
	EXPECT_STREQ(SocketStream::getClassTypeInfo().getBase()->getName(), L"korvane.IStream");
	EXPECT_EQ(SocketStream::getClassTypeInfo().getInstanceFactory(), nullptr);
}

TEST(SocketTest, DottedAddressAndPortInNetworkOrder)
{
	SocketAddressIPv4 address(L"10.1.2.3", 0x1234);
	ASSERT_TRUE(address.isValid());
	const uint32_t value = address.getAddress();
	// Looking at single bytes makes the check independent of the host's byte order: the address
	// lies in memory as 10, 1, 2, 3 and the port as 0x12, 0x34.
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
	EXPECT_EQ(bytes[0], 10);
	EXPECT_EQ(bytes[1], 1);
	EXPECT_EQ(bytes[2], 2);
	EXPECT_EQ(bytes[3], 3);
	const uint16_t port = address.getPort();
	const uint8_t* portBytes = reinterpret_cast<const uint8_t*>(&port);
	EXPECT_EQ(portBytes[0], 0x12);
	EXPECT_EQ(portBytes[1], 0x34);

	// All bits set is an address in its own right, not a failed parse.
	SocketAddressIPv4 broadcast(L"255.255.255.255", 1);
	EXPECT_TRUE(broadcast.isValid());
	// The same bits are INADDR_NONE, which inet_addr returns on failure, so validity has to be
	// kept apart from the value.
	EXPECT_EQ(broadcast.getAddress(), 0xFFFFFFFFu);
}

TEST(SocketTest, LocalhostIsLookedUpAndConnects)
{
	SocketAddressIPv4 address(L"localhost", 80);
	ASSERT_TRUE(address.isValid());
	EXPECT_EQ(address.getAddress(), htonl(INADDR_LOOPBACK));

	Listener listener;
	Connected connected;
	connect(listener, connected, L"localhost");
	EXPECT_NE(connected.socket->getHandle(), -1);
}

TEST(SocketTest, UnresolvedHostStaysInvalidAndConnectFails)
{
	SocketAddressIPv4 address(L"", 80);
	EXPECT_FALSE(address.isValid());
	Ref<TcpSocket> socket = new TcpSocket();
	EXPECT_FALSE(socket->connect(address));
}

TEST(SocketTest, ConnectToClosedPortFailsAndLeavesNoHandle)
{
	// The inner listener closes at the end of its scope, which leaves a port number that was just
	// in use and now has nobody listening.
	uint16_t port;
	{
		Listener listener;
		port = listener.port();
	}
	Ref<TcpSocket> socket = new TcpSocket();
	EXPECT_FALSE(socket->connect(SocketAddressIPv4(L"127.0.0.1", port)));
	EXPECT_EQ(socket->getHandle(), -1);

	// The same object connects once something listens.
	Listener listener;
	// Nothing accepts this connection; the listen queue is enough for connect to succeed.
	EXPECT_TRUE(socket->connect(SocketAddressIPv4(L"127.0.0.1", listener.port())));
}

TEST(SocketTest, ReadAssemblesPiecesAndStopsAtPeerClose)
{
	Listener listener;
	Connected connected;
	connect(listener, connected);
	Ref<SocketStream> stream = new SocketStream(connected.socket);

	uint8_t sent[40];
	// The product wraps past 255 from i = 37 on, where 259 becomes 3. No two of the 40 values are
	// equal, so a lost or swapped byte shows.
	for (int i = 0; i < 40; ++i)
		sent[i] = uint8_t(i * 7);
	// The pieces add up to 10 + 15 + 5 = 30, just what the read asks for. They come from a second
	// thread because read blocks until it has them all.
	std::thread peer([&] {
		// Three pieces; the read must wait for all of them.
		sendAll(connected.peer, sent, 10);
		sendAll(connected.peer, sent + 10, 15);
		sendAll(connected.peer, sent + 25, 5);
	});
	uint8_t received[100] = {};
	EXPECT_EQ(stream->read(received, 30), 30);
	peer.join();
	EXPECT_EQ(std::memcmp(received, sent, 30), 0);
	EXPECT_EQ(stream->tell(), 30);

	sendAll(connected.peer, sent + 30, 10);
	::close(connected.peer);
	connected.peer = -1;
	// The end of the stream cuts the request short: 10 of 100 bytes come back, then 0. The
	// position ends at 30 + 10 = 40.
	EXPECT_EQ(stream->read(received, 100), 10);
	EXPECT_EQ(std::memcmp(received, sent + 30, 10), 0);
	EXPECT_EQ(stream->read(received, 100), 0);
	EXPECT_EQ(stream->tell(), 40);
}

TEST(SocketTest, AvailableCountsArrivedBytesAndSeekMovesOnlyTheCount)
{
	Listener listener;
	Connected connected;
	connect(listener, connected);
	Ref<SocketStream> stream = new SocketStream(connected.socket);
	EXPECT_EQ(stream->available(), 0);

	// Nine letters and the terminating zero make the ten bytes.
	const char data[10] = "abcdefghi";
	sendAll(connected.peer, data, 10);
	// available does not wait for data, so the test does.
	waitReadable(connected.socket->getHandle());
	EXPECT_EQ(stream->available(), 10);

	// SeekEnd counts back from the bytes that have arrived: 10 - 4 = 6. Then 6 + 3 = 9, and
	// SeekSet puts the count at 2.
	EXPECT_EQ(stream->seek(IStream::SeekEnd, 4), 0);
	EXPECT_EQ(stream->tell(), 6);
	EXPECT_EQ(stream->seek(IStream::SeekCurrent, 3), 0);
	EXPECT_EQ(stream->tell(), 9);
	EXPECT_EQ(stream->seek(IStream::SeekSet, 2), 0);
	EXPECT_EQ(stream->tell(), 2);
	EXPECT_FALSE(stream->canSeek());

	// No data moved: all ten bytes are still there.
	char received[10];
	EXPECT_EQ(stream->read(received, 10), 10);
	EXPECT_EQ(std::memcmp(received, data, 10), 0);
}

TEST(SocketTest, WriteReachesPeerAndFailsWithoutSignalOnceItHasClosed)
{
	Listener listener;
	Connected connected;
	connect(listener, connected);
	Ref<SocketStream> stream = new SocketStream(connected.socket);

	const char data[] = "request";
	EXPECT_EQ(stream->write(data, 7), 7);
	char received[7];
	ASSERT_EQ(::recv(connected.peer, received, 7, MSG_WAITALL), 7);
	EXPECT_EQ(std::memcmp(received, data, 7), 0);

	::close(connected.peer);
	connected.peer = -1;
	// The first write after the close may still be taken; a later one meets the reset. Without
	// MSG_NOSIGNAL the process would die of SIGPIPE here.
	std::vector<char> block(65536, 'x');
	int32_t result = 0;
	// The limit of 100 blocks, about 6.5 MB, ends the loop even if no write ever fails; the check
	// below then reports it.
	for (int i = 0; i < 100 && result >= 0; ++i)
		result = stream->write(block.data(), int32_t(block.size()));
	EXPECT_LT(result, 0);
}

TEST(SocketTest, FlagsAndClose)
{
	Listener listener;
	Connected connected;
	connect(listener, connected);
	Ref<SocketStream> stream = new SocketStream(connected.socket);
	EXPECT_TRUE(stream->canRead());
	EXPECT_TRUE(stream->canWrite());
	stream->setReadable(false);
	EXPECT_FALSE(stream->canRead());
	stream->setWritable(false);
	EXPECT_FALSE(stream->canWrite());
	stream->setReadable(true);
	EXPECT_TRUE(stream->canRead());

	// Closing the stream closes the socket under it as well, and reads then give -1.
	stream->close();
	EXPECT_EQ(connected.socket->getHandle(), -1);
	EXPECT_FALSE(stream->canRead());
	EXPECT_FALSE(stream->canWrite());
	char byte;
	EXPECT_EQ(stream->read(&byte, 1), -1);
	EXPECT_EQ(stream->write(&byte, 1), -1);

	// The peer sees the end of the stream.
	waitReadable(connected.peer);
	EXPECT_EQ(::recv(connected.peer, &byte, 1, 0), 0);
}

TEST(SocketTest, ReadOnClosedSocketEndsWithoutTouchingTheOldHandle)
{
	Listener listener;
	Connected connected;
	connect(listener, connected);
	Ref<SocketStream> stream = new SocketStream(connected.socket);
	connected.socket->close();
	char byte;
	// Here the socket was closed under a stream that is still open. A read then looks like the end
	// of the data and gives 0, not the -1 of a closed stream, while a write still fails.
	EXPECT_EQ(stream->read(&byte, 1), 0);
	EXPECT_EQ(stream->write(&byte, 1), -1);
	EXPECT_EQ(stream->available(), 0);
}

TEST(SocketTest, WaitReadableReportsArrivalEndAndTimeOut)
{
	Listener listener;
	Connected connected;
	connect(listener, connected);
	Socket* socket = connected.socket;

	// Nothing sent yet: a short wait runs out.
	EXPECT_EQ(socket->waitReadable(10), Socket::Wait::TimedOut);
	// A time-out of 0 looks once and returns without waiting.
	EXPECT_EQ(socket->waitReadable(0), Socket::Wait::TimedOut);

	// Bytes that arrive end the wait; a negative time-out waits for them without limit.
	const char data[] = "xy";
	sendAll(connected.peer, data, 2);
	EXPECT_EQ(socket->waitReadable(-1), Socket::Wait::Ready);
	char received[2];
	// Takes the bytes out, so that the next Ready can come only from the peer's end.
	ASSERT_EQ(::recv(socket->getHandle(), received, 2, MSG_WAITALL), 2);

	// So does the peer's end.
	::close(connected.peer);
	connected.peer = -1;
	EXPECT_EQ(socket->waitReadable(60000), Socket::Wait::Ready);

	socket->close();
	// A closed socket is told apart from one that merely stayed quiet.
	EXPECT_EQ(socket->waitReadable(10), Socket::Wait::Failed);
}

}
