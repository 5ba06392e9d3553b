#pragma once

#include <cstdint>
#include <string>
#include "Net/SocketAddress.h"

namespace korvane::net
{

//! The addresses a host name resolves to for IPv6, kept as the system answered them.
class SocketAddressIPv6 : public SocketAddress
{
	KORVANE_RTTI_CLASS;

public:
	SocketAddressIPv6(const std::wstring& host, uint16_t port);

	~SocketAddressIPv6() override;

	SocketAddressIPv6(const SocketAddressIPv6&) = delete;
	SocketAddressIPv6& operator=(const SocketAddressIPv6&) = delete;

	bool isValid() const { return m_addresses != nullptr; }

private:
	// The system's resolved address list, freed at destruction.
	void* m_addresses = nullptr;
};

}
