#pragma once

#include <cstdint>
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
	enum class Wait
	{
		//! A read would not block: bytes have arrived, or the connection ended or failed.
		Ready,
		TimedOut,
		//! No handle, or the wait itself failed.
		Failed
	};

	Socket();

	~Socket() override;

	Socket(const Socket&) = delete;
	Socket& operator=(const Socket&) = delete;

	//! Closes the system socket when open; afterwards the handle is -1.
	void close();

	int getHandle() const { return m_handle; }

	/*! Waits at most `timeout` milliseconds (negative: without limit) for the socket to become
	 * readable. A signal that cuts the wait short does not lengthen it.
	 */
	Wait waitReadable(int32_t timeout);

protected:
	int m_handle = -1;
};

}
