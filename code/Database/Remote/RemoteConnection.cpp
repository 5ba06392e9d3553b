#include "Database/Remote/RemoteConnection.h"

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
	return exchange(request, IMessage::getClassTypeInfo());
}

Ref<IMessage> RemoteConnection::exchange(IMessage* request, const TypeInfo& replyType)
{
	ScopedLock lock(m_lock);
	if (!m_transport || !request)
		return nullptr;

	const std::wstring requestName = request->getTypeInfo().getName();
	if (!m_transport->send(request))
	{
		log::error << L"Remote database exchange failed; unable to send \"" << requestName << L"\"; connection closed" << Endl;
		destroy();
		return nullptr;
	}

	Ref<IMessage> reply;
	std::wstring replyName;
	const MessageTransport::Outcome outcome = m_transport->receive(replyType, m_replyTimeout, reply, replyName);
	if (outcome == MessageTransport::Outcome::Received)
		return reply;
	if (outcome == MessageTransport::Outcome::WrongClass)
	{
		// A failure status in place of the answer is how a server declines a request.
		MsgStatus* status = checkedCast<MsgStatus>(reply.ptr());
		if (!status || status->getStatus() == 0)
			log::error << L"Remote database exchange failed; reply \"" << replyName << L"\" to \"" << requestName << L"\" where \"" << replyType.getName() << L"\" was expected" << Endl;
		return nullptr;
	}

	log::error << L"Remote database exchange failed; ";
	switch (outcome)
	{
	case MessageTransport::Outcome::TimedOut:
		log::error << L"no reply to \"" << requestName << L"\" within " << m_replyTimeout << L" ms";
		break;
	case MessageTransport::Outcome::Stalled:
		log::error << L"the reply to \"" << requestName << L"\" stopped short for " << m_replyTimeout << L" ms";
		break;
	case MessageTransport::Outcome::Ended:
		log::error << L"the server closed the connection before answering \"" << requestName << L"\"";
		break;
	case MessageTransport::Outcome::NetworkError:
		log::error << L"network error waiting for the reply to \"" << requestName << L"\"";
		break;
	default:
		log::error << L"invalid reply to \"" << requestName << L"\"";
		break;
	}
	log::error << L"; connection closed" << Endl;
	destroy();
	return nullptr;
}

void RemoteConnection::destroy()
{
	ScopedLock lock(m_lock);
	m_transport = nullptr;
	if (m_socket)
	{
		m_socket->close();
		m_socket = nullptr;
	}
}

bool RemoteConnection::isConnected()
{
	ScopedLock lock(m_lock);
	return m_transport != nullptr;
}

}
