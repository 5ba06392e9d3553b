#pragma once

#include <cstdint>
#include <string>
#include "Net/SocketAddress.h"

namespace korvane::net
{

/*! An IPv4 address and port. The host is taken as a dotted address when it is one, else looked
 * up by name and the first IPv4 answer used; when neither gives an address it stays invalid and
 * a connect to it fails.
 */
class SocketAddressIPv4 : public SocketAddress
{
	KORVANE_RTTI_CLASS;

public:
	SocketAddressIPv4(const std::wstring& host, uint16_t port);

	bool isValid() const { return m_valid; }

	//! In network byte order; all bits set while invalid.
	uint32_t getAddress() const { return m_address; }

	//! In network byte order.
	uint16_t getPort() const { return m_port; }

private:
	uint32_t m_address = 0xFFFFFFFFu;
	uint16_t m_port = 0;
	bool m_valid = false;
};

}
