#include "Database/Remote/MessageTransport.h"

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/ReadExact.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/Log.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/Remote/IMessage.h"
#include "Database/Remote/Messages/MessageTypes.h"
#include "Database/Remote/ReplyStream.h"
#include "Net/SocketStream.h"
#include "Net/TcpSocket.h"

namespace korvane::db
{
namespace
{

// The header of a root object in the binary form: a fresh serializer marks it new and numbers it 1.
const uint8_t FlagNew = 0x00;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.MessageTransport", MessageTransport, Object)

MessageTransport::MessageTransport(net::TcpSocket* socket)
:	m_socket(socket)
,	m_socketStream(new net::SocketStream(socket))
,	m_buffer(1024, 0)
{
	linkMessageTypes();
}

MessageTransport::~MessageTransport() = default;

bool MessageTransport::send(IMessage* message)
{
	m_buffer.clear();
	{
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

MessageTransport::Outcome MessageTransport::receive(const TypeInfo& expectedType, int32_t timeout, Ref<IMessage>& outMessage, std::wstring& outTypeName)
{
	Ref<ReplyStream> reply = new ReplyStream(m_socketStream, timeout);
	switch (reply->waitReadable())
	{
	case ReplyStream::Wait::Ready:
		break;
	case ReplyStream::Wait::TimedOut:
		return Outcome::TimedOut;
	case ReplyStream::Wait::Failed:
		log::debug << L"Transport terminated due to network event" << Endl;
		return Outcome::NetworkError;
	}

	m_socketStream->setReadable(true);
	m_socketStream->setWritable(false);

	const auto invalid = [&]() {
		log::debug << L"Transport terminated due to invalid message" << Endl;
		if (reply->ended())
			return Outcome::Ended;
		return reply->timedOut() ? Outcome::Stalled : Outcome::Invalid;
	};

	uint8_t flag;
	uint64_t objectNumber;
	uint32_t nameLength;
	if (!readExact(reply, &flag, 1) || !readExact(reply, &objectNumber, 8) || !readExact(reply, &nameLength, 4))
		return invalid();
	// A type given by index, a null object or an overlong name is no message of a fresh serializer.
	if (flag != FlagNew || objectNumber == 0 || nameLength == 0 || nameLength > MaxTypeNameLength)
		return invalid();
	std::string name(nameLength, '\0');
	if (!readExact(reply, name.data(), int32_t(nameLength)))
		return invalid();
	outTypeName = core::utf8ToUtf16(name);

	// Checked before anything is made: a peer must not get an object of its choosing created here.
	const TypeInfo* type = TypeInfo::find(outTypeName);
	if (!type || !isTypeOf(*type, IMessage::getClassTypeInfo()))
		return invalid();
	const bool expected = isTypeOf(*type, expectedType);

	// A message of another class is still read whole, so the next reply starts where it should.
	int32_t version;
	if (!readExact(reply, &version, 4))
		return invalid();
	Ref<IMessage> message = checkedCast<IMessage>(type->createInstance());
	if (!message)
		return invalid();
	BinarySerializer serializer(reply);
	if (!serializer.serializeObject(message, version))
		return invalid();

	outMessage = message;
	return expected ? Outcome::Received : Outcome::WrongClass;
}

}
