/*
 * Resolves a host to a single IPv4 address in the constructor: first as dotted text, which needs
 * no lookup, then through the system resolver, which may block the caller. A failed lookup leaves
 * the header's defaults in place.
 */
#include "Net/SocketAddressIPv4.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include "Core/Misc/String.h"

namespace korvane::net
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.net.SocketAddressIPv4", SocketAddressIPv4, SocketAddress)

SocketAddressIPv4::SocketAddressIPv4(const std::wstring& host, uint16_t port)
:	m_port(htons(port))
{
	const std::string name = core::wideToNarrow(host);

	// inet_aton takes the forms inet_addr does but, unlike it, tells 255.255.255.255 from failure.
	in_addr dotted{};
	if (inet_aton(name.c_str(), &dotted) != 0)
	{
		m_address = dotted.s_addr;
		m_valid = true;
		return;
	}

	addrinfo hints{};
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_STREAM;
	addrinfo* found = nullptr;
	if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
		return;
	for (const addrinfo* at = found; at; at = at->ai_next)
	{
		if (at->ai_family == AF_INET && at->ai_addr)
		{
			m_address = reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr;
			m_valid = true;
			break;
		}
	}
	freeaddrinfo(found);
}

}
