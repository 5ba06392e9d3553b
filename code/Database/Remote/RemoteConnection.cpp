/*
 * Runs one request and its reply at a time over a TCP socket. Both sendMessage() forms end in
 * exchange(), which sends, waits and sorts the outcome: a reply, a declined or mismatched reply
 * that leaves the connection usable, or a broken exchange that ends in destroy(). A null
 * m_transport marks a closed connection, and both exchange() and isConnected() test it.
 */
#include "Database/Remote/RemoteConnection.h"

#include <chrono>
#include <string>
#include "Core/Log/Log.h"
#include "Core/Thread/ScopedLock.h"
#include "Database/Remote/MessageTransport.h"
#include "Database/Remote/Messages/MsgStatus.h"
#include "Net/TcpSocket.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.RemoteConnection", RemoteConnection, Object)

RemoteConnection::RemoteConnection(net::TcpSocket* socket, int32_t replyTimeout)
:	m_socket(socket)
,	m_replyTimeout(replyTimeout)
{
	m_transport = new MessageTransport(socket);
}

RemoteConnection::~RemoteConnection() = default;

Ref<IMessage> RemoteConnection::sendMessage(IMessage* request)
{
	// Any message counts as an IMessage, so here a failure status comes back as the reply and the
	// caller must look at it.
	return exchange(request, IMessage::getClassTypeInfo(), nullptr);
}

Ref<IMessage> RemoteConnection::exchange(IMessage* request, const TypeInfo& replyType, std::wstring* outFailure)
{
	// Held through send and receive. destroy() locks again on the same thread further down, so
	// m_lock has to allow nested locking by its holder.
	ScopedLock lock(m_lock);
	if (!m_transport || !request)
		return nullptr;

	const auto fail = [&](const std::wstring& reason) {
		if (outFailure)
			*outFailure = reason;
		else
			log::error << L"Remote database exchange failed; " << reason << Endl;
	};

	const std::wstring requestName = request->getTypeInfo().getName();
	const std::wstring quotedRequest = L"\"" + requestName + L"\"";
	if (!m_transport->send(request))
	{
		fail(L"unable to send " + quotedRequest + L"; connection closed");
		destroy();
		return nullptr;
	}

	// The start of the reply may take the time limit, the rest no longer than that again.
	const auto deadline = std::chrono::steady_clock::now() + 2 * std::chrono::milliseconds(m_replyTimeout);
	Ref<IMessage> reply;
	const MessageTransport::Outcome outcome = m_transport->receive(replyType, m_replyTimeout, deadline, reply);
	if (outcome == MessageTransport::Outcome::Received)
		return reply;
	if (outcome == MessageTransport::Outcome::WrongClass)
	{
		// A failure status in place of the answer is how a server declines a request.
		MsgStatus* status = checkedCast<MsgStatus>(reply.ptr());
		// Status 0 is no answer where another class was expected, so it is reported like any wrong
		// class. A non-zero status is not logged, only passed to outFailure when there is one.
		if (!status || status->getStatus() == 0)
			fail(L"reply \"" + std::wstring(reply->getTypeInfo().getName()) + L"\" to " + quotedRequest + L" where \"" + replyType.getName() + L"\" was expected");
		else if (outFailure)
			*outFailure = L"the server declined " + quotedRequest + L" with status " + std::to_wstring(status->getStatus());
		return nullptr;
	}

	const std::wstring timeout = std::to_wstring(m_replyTimeout);
	switch (outcome)
	{
	case MessageTransport::Outcome::TimedOut:
		fail(L"no reply to " + quotedRequest + L" within " + timeout + L" ms; connection closed");
		break;
	case MessageTransport::Outcome::Stalled:
		fail(L"the reply to " + quotedRequest + L" stopped short for " + timeout + L" ms; connection closed");
		break;
	case MessageTransport::Outcome::Overran:
		// Widened before doubling: 1500000000 ms twice is 3000000000, above the int32_t limit.
		fail(L"the reply to " + quotedRequest + L" was not complete within " + std::to_wstring(2 * int64_t(m_replyTimeout)) + L" ms; connection closed");
		break;
	case MessageTransport::Outcome::Ended:
		fail(L"the server closed the connection before answering " + quotedRequest + L"; connection closed");
		break;
	case MessageTransport::Outcome::NetworkError:
		fail(L"network error waiting for the reply to " + quotedRequest + L"; connection closed");
		break;
	default:
		fail(L"invalid reply to " + quotedRequest + L"; connection closed");
		break;
	}
	destroy();
	return nullptr;
}

void RemoteConnection::destroy()
{
	ScopedLock lock(m_lock);
	// Cleared first and kept null, so a second call finds nothing left to close.
	m_transport = nullptr;
	if (m_socket)
	{
		m_socket->close();
		m_socket = nullptr;
	}
}

void RemoteConnection::setReplyTimeout(int32_t replyTimeout)
{
	ScopedLock lock(m_lock);
	m_replyTimeout = replyTimeout;
}

bool RemoteConnection::isConnected()
{
	ScopedLock lock(m_lock);
	// Tells only whether the transport was dropped on this side; a connection ended by the server
	// shows up at the next exchange.
	return m_transport != nullptr;
}

}
