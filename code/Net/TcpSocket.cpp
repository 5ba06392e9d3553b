/*
 * Opens TCP connections, making the system socket on demand and reusing a handle already held. A
 * connect interrupted by a signal is waited out, not repeated.
 */
#include "Net/TcpSocket.h"

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include "Net/SocketAddressIPv4.h"

namespace korvane::net
{
namespace
{

//! After an interrupted connect the attempt goes on in the background: wait for its outcome.
bool finishInterruptedConnect(int handle)
{
	pollfd entry{ handle, POLLOUT, 0 };
	int ready;
	do
		ready = poll(&entry, 1, -1);
	while (ready < 0 && errno == EINTR);
	if (ready <= 0)
		return false;
	// Writable only means that the attempt has ended; SO_ERROR tells how, with 0 for connected.
	int error = 0;
	socklen_t length = sizeof(error);
	return getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.net.TcpSocket", TcpSocket, Socket)

TcpSocket::TcpSocket() = default;

bool TcpSocket::connect(const SocketAddressIPv4& address)
{
	if (m_handle == -1)
	{
		m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (m_handle == -1)
			return false;
	}
	// The socket stays open here, since no connect was tried that could have spoilt it.
	if (!address.isValid())
		return false;

	sockaddr_in record{};
	record.sin_family = AF_INET;
	// Port and address are already in network byte order.
	record.sin_port = address.getPort();
	record.sin_addr.s_addr = address.getAddress();
	if (::connect(m_handle, reinterpret_cast<const sockaddr*>(&record), sizeof(record)) == 0)
		return true;
	if (errno == EINTR && finishInterruptedConnect(m_handle))
		return true;

	close();
	return false;
}

}
