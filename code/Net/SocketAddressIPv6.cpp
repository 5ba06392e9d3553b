/*
 * Resolves host and port together in the constructor and keeps the resolver's whole list, which
 * the destructor frees; a failed lookup leaves the pointer null and so the object invalid.
 */
#include "Net/SocketAddressIPv6.h"

#include <netdb.h>
#include <sys/socket.h>
#include "Core/Misc/String.h"

namespace korvane::net
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.net.SocketAddressIPv6", SocketAddressIPv6, SocketAddress)

SocketAddressIPv6::SocketAddressIPv6(const std::wstring& host, uint16_t port)
{
	addrinfo hints{};
	hints.ai_family = AF_INET6;
	hints.ai_socktype = SOCK_STREAM;
	const std::string service = std::to_string(port);
	addrinfo* found = nullptr;
	if (getaddrinfo(core::wideToNarrow(host).c_str(), service.c_str(), &hints, &found) == 0)
		m_addresses = found;
}

SocketAddressIPv6::~SocketAddressIPv6()
{
	if (m_addresses)
		freeaddrinfo(static_cast<addrinfo*>(m_addresses));
}

}
