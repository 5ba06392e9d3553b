#pragma once

#include "Net/Socket.h"

namespace korvane::net
{

class SocketAddressIPv4;

//! A TCP stream socket; the system socket is made by the first connect.
class TcpSocket : public Socket
{
	KORVANE_RTTI_CLASS;

public:
	TcpSocket();

	/*! Waits as long as the system does. A failed connect closes the system socket, since its
	 * state is unspecified afterwards; a later attempt makes a new one.
	 */
	bool connect(const SocketAddressIPv4& address);
};

}
