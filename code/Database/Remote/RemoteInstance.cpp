#include "Database/Remote/RemoteInstance.h"

#include "Core/Io/BufferedStream.h"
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
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

bool RemoteInstance::commitTransaction()
{
	DbmCommitTransaction request(m_handle);
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

bool RemoteInstance::closeTransaction()
{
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
Ref<IStream> RemoteInstance::objectStream(Result* result, const TypeInfo*& outSerializerType)
{
	outSerializerType = TypeInfo::find(result->getSerializerTypeName());
	// The handle is abandoned, not closed, when the serializer is not known here.
	if (!outSerializerType)
		return nullptr;
	return bufferedStream(result->getHandle());
}

Ref<IStream> RemoteInstance::readObject(const TypeInfo*& outSerializerType)
{
	DbmReadObject request(m_handle);
	Ref<DbmReadObjectResult> result = m_connection->sendMessage<DbmReadObjectResult>(&request);
	return result ? objectStream(result.ptr(), outSerializerType) : nullptr;
}

Ref<IStream> RemoteInstance::writeObject(const std::wstring& primaryTypeName, const TypeInfo*& outSerializerType)
{
	DbmWriteObject request(m_handle, primaryTypeName);
	Ref<DbmWriteObjectResult> result = m_connection->sendMessage<DbmWriteObjectResult>(&request);
	return result ? objectStream(result.ptr(), outSerializerType) : nullptr;
}

uint32_t RemoteInstance::getDataNames(std::vector<std::wstring>& outDataNames)
{
	DbmGetDataNames request(m_handle);
	Ref<MsgStringArrayResult> result = m_connection->sendMessage<MsgStringArrayResult>(&request);
	if (!result)
		return 0;
	outDataNames = result->getNames();
	return uint32_t(outDataNames.size());
}

Ref<IStream> RemoteInstance::readData(const std::wstring& dataName)
{
	DbmReadData request(m_handle, dataName);
	Ref<MsgHandleResult> result = m_connection->sendMessage<MsgHandleResult>(&request);
	return result ? bufferedStream(result->getHandle()) : nullptr;
}

Ref<IStream> RemoteInstance::writeData(const std::wstring& dataName)
{
	DbmWriteData request(m_handle, dataName);
	Ref<MsgHandleResult> result = m_connection->sendMessage<MsgHandleResult>(&request);
	return result ? bufferedStream(result->getHandle()) : nullptr;
}

Ref<IStream> RemoteInstance::bufferedStream(uint32_t streamHandle)
{
	Ref<RemoteStream> stream = new RemoteStream(m_connection, streamHandle);
	return new BufferedStream(stream);
}

}
