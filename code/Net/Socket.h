#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::net
{

/*! Base of the socket classes: owns one system socket handle, -1 while there is none. Users may
 * read the handle to wait on it; destroying the socket closes it.
 */
class Socket : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Socket();

	~Socket() override;

	Socket(const Socket&) = delete;
	Socket& operator=(const Socket&) = delete;

	//! Closes the system socket when open; afterwards the handle is -1.
	void close();

	int getHandle() const { return m_handle; }

protected:
	int m_handle = -1;
};

}
