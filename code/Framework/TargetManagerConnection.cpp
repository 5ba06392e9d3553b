#include "Framework/TargetManagerConnection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "Core/Log/Log.h"
#include "Net/SocketAddressIPv4.h"

using namespace korvane;

namespace palisar
{
namespace
{

constexpr int SendBufferBytes = 4096;

/*! A TCP socket that connects without blocking and stays non-blocking: a connect waits for the
 * host at most the given time, and a send that would wait fails instead.
 */
class NonBlockingTcpSocket : public net::TcpSocket
{
public:
	bool connect(const net::SocketAddressIPv4& address, int32_t timeout)
	{
		if (!address.isValid())
			return false;
		m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
		if (m_handle == -1)
			return false;
		// Minutes of records at ten a second: a tool that has not taken that many is not listening.
		const int sendBuffer = SendBufferBytes;
		::setsockopt(m_handle, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));

		sockaddr_in record{};
		record.sin_family = AF_INET;
		record.sin_port = address.getPort();
		record.sin_addr.s_addr = address.getAddress();
		if (::connect(m_handle, reinterpret_cast<const sockaddr*>(&record), sizeof(record)) == 0)
			return true;
		if (errno != EINPROGRESS && errno != EINTR)
		{
			close();
			return false;
		}

		pollfd entry{ m_handle, POLLOUT, 0 };
		int ready;
		do
			ready = ::poll(&entry, 1, timeout);
		while (ready < 0 && errno == EINTR);
		int error = 0;
		socklen_t length = sizeof(error);
		if (ready <= 0 || ::getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
		{
			close();
			return false;
		}
		return true;
	}
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.TargetManagerConnection", TargetManagerConnection, korvane::Object)

bool TargetManagerConnection::connect(const std::wstring& host, int32_t port)
{
	Ref<NonBlockingTcpSocket> socket = new NonBlockingTcpSocket();
	m_socket = socket;
	// A port outside 16 bits names no listener.
	if (port <= 0 || port > 0xFFFF || !socket->connect(net::SocketAddressIPv4(host, uint16_t(port)), ConnectTimeout))
	{
		log::error << L"Unable to connect to target manager" << Endl;
		m_socket = nullptr;
		return false;
	}
	m_stream = new net::SocketStream(m_socket);
	m_connected.store(true, std::memory_order_release);
	log::info << L"Connnection to target manager established successfully" << Endl;
	return true;
}

void TargetManagerConnection::update()
{
	if (!m_stream)
		return;
	const float frameRate = getFrameRate();
	uint32_t bits = 0;
	std::memcpy(&bits, &frameRate, sizeof(bits));
	const uint8_t record[4] = { uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24) };
	errno = 0;
	if (m_stream->write(record, sizeof(record)) == int32_t(sizeof(record)))
		return;
	// A part of a record would put every later one out of step: the connection goes either way.
	drop(errno == EAGAIN || errno == EWOULDBLOCK ? L"target manager does not take the reports" : L"connection closed");
}

void TargetManagerConnection::drop(const wchar_t* reason)
{
	m_connected.store(false, std::memory_order_release);
	log::warning << L"Target manager connection dropped; " << reason << Endl;
	m_stream->close();
	m_stream = nullptr;
	m_socket = nullptr;
}

}
