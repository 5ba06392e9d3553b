#pragma once

#include <cstdint>
#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/Semaphore.h"
#include "Database/Remote/IMessage.h"

namespace korvane::net
{

class TcpSocket;

}

namespace korvane::db
{

class MessageTransport;

/*! One connection to a database server, shared by the remote database and every object made
 * from it. Each exchange (a request and its reply) runs under the connection's lock, so replies
 * of different threads cannot interleave.
 *
 * Replies pair with requests by order alone, so an exchange that goes wrong (no reply within the
 * time limit, a reply cut short, undecodable or not complete within twice the time limit, a
 * failed send) closes the connection with one error line: a late or half-read reply can never
 * be taken for the answer to the next request. Every exchange after that fails at once without
 * touching the network. A whole message of another class than expected fails only its
 * exchange, with an error line unless it is a failure status.
 */
class RemoteConnection : public Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t DefaultReplyTimeout = 10000;

	//! `replyTimeout` bounds, in milliseconds, each wait for bytes of a reply.
	explicit RemoteConnection(net::TcpSocket* socket, int32_t replyTimeout = DefaultReplyTimeout);

	~RemoteConnection() override;

	//! The reply, or null.
	Ref<IMessage> sendMessage(IMessage* request);

	/*! The reply when it is a T (or derives from it), else null. With `outFailure` the reason of
	 * a failure is given there instead of on the error log, for a caller that reports it itself
	 * (a declined request included, which otherwise goes unreported).
	 */
	template <typename T>
	Ref<T> sendMessage(IMessage* request, std::wstring* outFailure = nullptr)
	{
		Ref<IMessage> reply = exchange(request, T::getClassTypeInfo(), outFailure);
		return Ref<T>(static_cast<T*>(reply.ptr()));
	}

	//! Drops the transport and closes the socket; waits for an exchange under way to end.
	void destroy();

	bool isConnected();

	//! For the exchanges from now on; waits for one under way to end.
	void setReplyTimeout(int32_t replyTimeout);

private:
	Ref<net::TcpSocket> m_socket;
	Ref<MessageTransport> m_transport;
	//! Guards the socket, the transport and the time limit, and keeps each exchange whole.
	Semaphore m_lock;
	int32_t m_replyTimeout;

	Ref<IMessage> exchange(IMessage* request, const TypeInfo& replyType, std::wstring* outFailure);
};

}
