/*
 * Sends and receives single messages over one socket stream that both directions share. Sending
 * encodes the whole message in memory before any byte goes out; receiving decodes straight from
 * the socket through a ReplyStream that enforces the time limits. Each call sets the stream's
 * direction flags for itself, so neither relies on what the other left behind.
 */
#include "Database/Remote/MessageTransport.h"

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/Remote/IMessage.h"
#include "Database/Remote/Messages/MessageTypes.h"
#include "Database/Remote/ReplyStream.h"
#include "Net/SocketStream.h"
#include "Net/TcpSocket.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.MessageTransport", MessageTransport, Object)

MessageTransport::MessageTransport(net::TcpSocket* socket)
:	m_socket(socket)
,	m_socketStream(new net::SocketStream(socket))
,	m_buffer(1024, 0)
{
	linkMessageTypes();
}

// Defaulted here because the header only forward-declares the socket types that the Ref members
// hold.
MessageTransport::~MessageTransport() = default;

bool MessageTransport::send(IMessage* message)
{
	// Drops the previous message but keeps the vector's capacity for reuse.
	m_buffer.clear();
	{
		// The inner scope destroys serializer and stream before the buffer is measured and sent.
		Ref<DynamicMemoryStream> memoryStream = new DynamicMemoryStream(&m_buffer, false, true);
		BinarySerializer serializer(memoryStream);
		if (!serializer.writeObject(message))
			return false;
	}
	if (m_buffer.empty())
		return false;

	m_socketStream->setReadable(false);
	m_socketStream->setWritable(true);
	return m_socketStream->write(m_buffer.data(), int32_t(m_buffer.size())) == int32_t(m_buffer.size());
}

MessageTransport::Outcome MessageTransport::receive(const TypeInfo& expectedType, int32_t timeout, std::chrono::steady_clock::time_point deadline, Ref<IMessage>& outMessage)
{
	Ref<ReplyStream> reply = new ReplyStream(m_socketStream, timeout, deadline);
	// Waiting before decoding separates a reply that never began (TimedOut) from one that stopped
	// midway (Stalled).
	switch (reply->waitReadable())
	{
	case net::Socket::Wait::Ready:
		break;
	case net::Socket::Wait::TimedOut:
		return Outcome::TimedOut;
	case net::Socket::Wait::Failed:
		log::debug << L"Transport terminated due to network event" << Endl;
		return Outcome::NetworkError;
	}

	m_socketStream->setReadable(true);
	m_socketStream->setWritable(false);

	// The caller reports a failed exchange in one line of its own; the reader's reason goes to
	// the debug log. A message of another class is still read whole, so the next reply starts
	// where it should.
	BinarySerializer serializer(reply);
	serializer.setQuiet(true);
	Ref<IMessage> message = checkedCast<IMessage>(serializer.readObject(IMessage::getClassTypeInfo()));
	if (!message)
	{
		log::debug << L"Transport terminated due to invalid message" << Endl;
		const std::wstring reason = serializer.getKeptErrors();
		if (!reason.empty())
			log::debug << trim(reason) << Endl;
		// The order decides the outcome: a closed peer comes before a passed deadline, and that
		// before a stall. Invalid remains for data that arrived but did not decode.
		if (reply->ended())
			return Outcome::Ended;
		if (reply->overran())
			return Outcome::Overran;
		return reply->timedOut() ? Outcome::Stalled : Outcome::Invalid;
	}

	// Set for WrongClass too; the failure outcomes above leave the caller's reference untouched.
	outMessage = message;
	return isTypeOf(message->getTypeInfo(), expectedType) ? Outcome::Received : Outcome::WrongClass;
}

}
