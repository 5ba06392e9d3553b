#pragma once

#include <cstdint>
#include <string>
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
 * A reply's class is read and checked before anything is made from it, and no wait for its
 * bytes lasts longer than the time limit. After any outcome but Received and WrongClass the
 * rest of the reply may still be on the wire, so the caller must not use the connection again.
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
		//! Not a message: unknown or unsuitable type, damaged or cut-short encoding.
		Invalid,
		//! A whole message of another class than the one expected; the connection stays in step.
		WrongClass
	};

	//! Type names longer than this are not read: no registered name comes near it.
	static constexpr uint32_t MaxTypeNameLength = 256;

	explicit MessageTransport(net::TcpSocket* socket);

	~MessageTransport() override;

	//! True when every byte of the encoded message was written.
	bool send(IMessage* message);

	/*! Reads one message, expected of `expectedType` (or a class derived from it); a message of
	 * another class is returned too, as WrongClass. `outTypeName` receives the type name the peer
	 * sent, when one was read.
	 */
	Outcome receive(const TypeInfo& expectedType, int32_t timeout, Ref<IMessage>& outMessage, std::wstring& outTypeName);

private:
	Ref<net::TcpSocket> m_socket;
	Ref<net::SocketStream> m_socketStream;
	std::vector<uint8_t> m_buffer;
};

}
