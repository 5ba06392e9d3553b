#pragma once

#include <chrono>
#include <cstdint>
#include <vector>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::net
{

class SocketStream;
class TcpSocket;

}

namespace korvane::db
{

class IMessage;

/*! Puts one message on a connected socket and takes one off it, each in the binary form of a
 * serializer of its own, with no framing: nothing but a message's own encoding tells where it
 * ends.
 *
 * A reply is read only as a message: data naming any other type fails before anything is made
 * from it. No wait for its bytes lasts longer than the time limit, and the whole reply must
 * arrive before the deadline. After any outcome but Received and WrongClass the rest of the
 * reply may still be on the wire, so the caller must not use the connection again.
 */
class MessageTransport : public Object
{
	KORVANE_RTTI_CLASS;

public:
	enum class Outcome
	{
		Received,
		//! Nothing arrived within the time limit.
		TimedOut,
		//! The reply began, then no more bytes came within the time limit.
		Stalled,
		//! The peer closed the connection.
		Ended,
		//! Waiting on the socket failed.
		NetworkError,
		//! The reply was still arriving when the deadline passed.
		Overran,
		//! Not a message: unknown or unsuitable type, damaged, cut-short or oversized encoding.
		Invalid,
		//! A whole message of another class than the one expected; the connection stays in step.
		WrongClass
	};

	explicit MessageTransport(net::TcpSocket* socket);

	~MessageTransport() override;

	//! True when every byte of the encoded message was written.
	bool send(IMessage* message);

	/*! Reads one message, expected of `expectedType` (or a class derived from it); a message of
	 * another class is returned too, as WrongClass. `timeout` bounds each wait for bytes, in
	 * milliseconds; `deadline` the whole reply.
	 */
	Outcome receive(const TypeInfo& expectedType, int32_t timeout, std::chrono::steady_clock::time_point deadline, Ref<IMessage>& outMessage);

private:
	Ref<net::TcpSocket> m_socket;
	Ref<net::SocketStream> m_socketStream;
	std::vector<uint8_t> m_buffer;
};

}
