/*
 * Turns operations on an instance into requests over the shared connection, and hands out streams
 * for its object and data. A stream reply yields a handle, which bufferedStream wraps in a
 * RemoteStream and then in a BufferedStream. Write streams are also kept in m_written, because
 * bytes can still sit in the buffer when the caller commits. Opening, committing and closing a
 * transaction, as well as destruction, go through closeWritten, which flushes and closes these
 * streams; the commit alone lets a loss there decide its result.
 */
#include "Database/Remote/RemoteInstance.h"

#include "Core/Io/BufferedStream.h"
#include "Core/Log/Log.h"
#include "Database/Remote/Messages/CnmReleaseObject.h"
#include "Database/Remote/Messages/DbmCloseTransaction.h"
#include "Database/Remote/Messages/DbmCommitTransaction.h"
#include "Database/Remote/Messages/DbmGetDataNames.h"
#include "Database/Remote/Messages/DbmGetInstanceGuid.h"
#include "Database/Remote/Messages/DbmGetInstanceName.h"
#include "Database/Remote/Messages/DbmGetInstancePrimaryType.h"
#include "Database/Remote/Messages/DbmOpenTransaction.h"
#include "Database/Remote/Messages/DbmReadData.h"
#include "Database/Remote/Messages/DbmReadObject.h"
#include "Database/Remote/Messages/DbmReadObjectResult.h"
#include "Database/Remote/Messages/DbmRemoveInstance.h"
#include "Database/Remote/Messages/DbmSetInstanceGuid.h"
#include "Database/Remote/Messages/DbmSetInstanceName.h"
#include "Database/Remote/Messages/DbmWriteData.h"
#include "Database/Remote/Messages/DbmWriteObject.h"
#include "Database/Remote/Messages/DbmWriteObjectResult.h"
#include "Database/Remote/Messages/MsgGuidResult.h"
#include "Database/Remote/Messages/MsgHandleResult.h"
#include "Database/Remote/Messages/MsgStringArrayResult.h"
#include "Database/Remote/Messages/MsgStringResult.h"
#include "Database/Remote/RemoteConnection.h"
#include "Database/Remote/RemoteStatus.h"
#include "Database/Remote/RemoteStream.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.RemoteInstance", RemoteInstance, IProviderInstance)

RemoteInstance::RemoteInstance(RemoteConnection* connection, uint32_t handle)
:	m_connection(connection)
,	m_handle(handle)
{
}

RemoteInstance::~RemoteInstance()
{
	// Streams left open send their last bytes while the instance's handle is still held on the
	// server, so this comes before the release. A loss can no longer be reported here.
	closeWritten(false);
	CnmReleaseObject request(m_handle);
	m_connection->sendMessage<MsgStatus>(&request);
}

std::wstring RemoteInstance::getPrimaryTypeName()
{
	DbmGetInstancePrimaryType request(m_handle);
	Ref<MsgStringResult> result = m_connection->sendMessage<MsgStringResult>(&request);
	return result ? result->getValue() : std::wstring();
}

bool RemoteInstance::openTransaction()
{
	DbmOpenTransaction request(m_handle);
	if (!succeeded(m_connection->sendMessage<MsgStatus>(&request)))
		return false;
	// Streams from before this transaction are dropped, so that an old failure cannot make the new
	// commit fail. When the server refuses to open, they stay kept.
	closeWritten(false);
	return true;
}

bool RemoteInstance::commitTransaction()
{
	// With true, the streams stay kept after a loss, so a repeated commit fails again instead of
	// passing with an empty list. Opening or closing a transaction clears them.
	const std::wstring lost = closeWritten(true);
	if (!lost.empty())
	{
		log::error << L"Remote instance commitTransaction failed; the server did not take everything written to " << lost << Endl;
		return false;
	}

	DbmCommitTransaction request(m_handle);
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

bool RemoteInstance::closeTransaction()
{
	// Any loss is ignored here, and the result depends on the server's status alone. It also keeps
	// failed streams out of a later commit.
	closeWritten(false);
	DbmCloseTransaction request(m_handle);
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

std::wstring RemoteInstance::getName()
{
	DbmGetInstanceName request(m_handle);
	Ref<MsgStringResult> result = m_connection->sendMessage<MsgStringResult>(&request);
	return result ? result->getValue() : std::wstring();
}

bool RemoteInstance::setName(const std::wstring& name)
{
	DbmSetInstanceName request(m_handle, name);
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

Guid RemoteInstance::getGuid()
{
	DbmGetInstanceGuid request(m_handle);
	Ref<MsgGuidResult> result = m_connection->sendMessage<MsgGuidResult>(&request);
	return result ? result->getValue() : Guid();
}

bool RemoteInstance::setGuid(const Guid& guid)
{
	DbmSetInstanceGuid request(m_handle, guid);
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

bool RemoteInstance::remove()
{
	DbmRemoveInstance request(m_handle);
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

template <typename Result>
Ref<IStream> RemoteInstance::objectStream(Result* result, const TypeInfo*& outSerializerType, const wchar_t* operation, const std::wstring& written)
{
	// The caller's pointer is overwritten even on failure: it becomes null when the type name is
	// not found.
	outSerializerType = TypeInfo::find(result->getSerializerTypeName());
	// The handle is abandoned, not closed, when the serializer is not known here.
	if (!outSerializerType)
		return nullptr;
	return bufferedStream(result->getHandle(), operation, written);
}

Ref<IStream> RemoteInstance::readObject(const TypeInfo*& outSerializerType)
{
	DbmReadObject request(m_handle);
	Ref<DbmReadObjectResult> result = m_connection->sendMessage<DbmReadObjectResult>(&request);
	// Without a reply, outSerializerType keeps whatever value the caller gave it.
	return result ? objectStream(result.ptr(), outSerializerType, L"readObject", L"") : nullptr;
}

Ref<IStream> RemoteInstance::writeObject(const std::wstring& primaryTypeName, const TypeInfo*& outSerializerType)
{
	DbmWriteObject request(m_handle, primaryTypeName);
	Ref<DbmWriteObjectResult> result = m_connection->sendMessage<DbmWriteObjectResult>(&request);
	return result ? objectStream(result.ptr(), outSerializerType, L"writeObject", L"the object") : nullptr;
}

uint32_t RemoteInstance::getDataNames(std::vector<std::wstring>& outDataNames)
{
	DbmGetDataNames request(m_handle);
	Ref<MsgStringArrayResult> result = m_connection->sendMessage<MsgStringArrayResult>(&request);
	if (!result)
		return 0;
	// Replaces the caller's list instead of adding to it. Without a reply the list stays as it was
	// and the count is 0, the same count as for an instance without data.
	outDataNames = result->getNames();
	return uint32_t(outDataNames.size());
}

Ref<IStream> RemoteInstance::readData(const std::wstring& dataName)
{
	DbmReadData request(m_handle, dataName);
	Ref<MsgHandleResult> result = m_connection->sendMessage<MsgHandleResult>(&request);
	return result ? bufferedStream(result->getHandle(), L"readData", L"") : nullptr;
}

Ref<IStream> RemoteInstance::writeData(const std::wstring& dataName)
{
	DbmWriteData request(m_handle, dataName);
	Ref<MsgHandleResult> result = m_connection->sendMessage<MsgHandleResult>(&request);
	return result ? bufferedStream(result->getHandle(), L"writeData", L"data stream \"" + dataName + L"\"") : nullptr;
}

Ref<IStream> RemoteInstance::bufferedStream(uint32_t streamHandle, const wchar_t* operation, const std::wstring& written)
{
	// The description doubles as the mode. A data name x gives the text data stream "x", and the
	// fixed words around the name keep it non-empty, so writeData counts as writing whatever the
	// name is.
	const bool writing = !written.empty();
	std::wstring failure;
	Ref<RemoteStream> stream = new RemoteStream(m_connection, streamHandle, &failure);
	if (!stream->hasStatus() || (writing ? !stream->canWrite() : !stream->canRead()))
	{
		// The text is already filled in when the status exchange failed. It is still empty when
		// the status arrived but lacks the needed capability.
		if (failure.empty())
			failure = writing ? L"the server's stream cannot be written" : L"the server's stream cannot be read";
		log::error << L"Remote instance " << operation << L" failed; " << failure << Endl;
		stream->close();
		return nullptr;
	}

	Ref<IStream> buffered = new BufferedStream(stream);
	if (writing)
	{
		std::lock_guard<std::mutex> lock(m_writtenLock);
		// Both layers are kept: the buffered one to flush and close, the remote one to ask
		// afterwards whether the server took the bytes.
		m_written.push_back({ buffered, stream, written });
	}
	return buffered;
}

std::wstring RemoteInstance::closeWritten(bool keepOnFailure)
{
	std::vector<Written> written;
	{
		// The list is swapped out under the lock and closed outside it, so other threads can
		// register new write streams while the closes wait for the server.
		std::lock_guard<std::mutex> lock(m_writtenLock);
		written.swap(m_written);
	}

	// Closing one the caller closed already changes nothing; one left open sends its last bytes.
	std::wstring lost;
	for (const Written& entry : written)
	{
		// Closing the buffered stream pushes its remaining bytes into the remote one, so failed
		// gives the final answer only after this. The loop goes on after a loss to close the rest,
		// but names just the first.
		entry.stream->close();
		if (entry.remoteStream->failed() && lost.empty())
			lost = entry.what;
	}

	if (!lost.empty() && keepOnFailure)
	{
		std::lock_guard<std::mutex> lock(m_writtenLock);
		// Another thread may have added streams in the meantime, so the old ones go in front of
		// those and keep their order.
		m_written.insert(m_written.begin(), written.begin(), written.end());
	}
	return lost;
}

}
