/*
 * Turns operations on a group into requests that carry the group's handle over the shared
 * connection, and waits for each reply. Replies with a status become a bool through succeeded,
 * while replies with handles are wrapped in new RemoteGroup or RemoteInstance objects on the same
 * connection. Such an object then owns its handle and releases it when destroyed. A missing reply
 * turns into false, null or an empty string.
 */
#include "Database/Remote/RemoteGroup.h"

#include "Database/Remote/Messages/CnmReleaseObject.h"
#include "Database/Remote/Messages/DbmCreateGroup.h"
#include "Database/Remote/Messages/DbmCreateInstance.h"
#include "Database/Remote/Messages/DbmGetChildGroups.h"
#include "Database/Remote/Messages/DbmGetChildInstances.h"
#include "Database/Remote/Messages/DbmGetGroupName.h"
#include "Database/Remote/Messages/DbmRemoveGroup.h"
#include "Database/Remote/Messages/DbmRenameGroup.h"
#include "Database/Remote/Messages/MsgHandleArrayResult.h"
#include "Database/Remote/Messages/MsgHandleResult.h"
#include "Database/Remote/Messages/MsgStatus.h"
#include "Database/Remote/Messages/MsgStringResult.h"
#include "Database/Remote/RemoteConnection.h"
#include "Database/Remote/RemoteInstance.h"
#include "Database/Remote/RemoteStatus.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.RemoteGroup", RemoteGroup, IProviderGroup)

RemoteGroup::RemoteGroup(RemoteConnection* connection, uint32_t handle)
:	m_connection(connection)
,	m_handle(handle)
{
}

RemoteGroup::~RemoteGroup()
{
	// The reply is awaited but not looked at, since a destructor has no way to report a failed
	// release.
	CnmReleaseObject request(m_handle);
	m_connection->sendMessage<MsgStatus>(&request);
}

std::wstring RemoteGroup::getName()
{
	DbmGetGroupName request(m_handle);
	Ref<MsgStringResult> result = m_connection->sendMessage<MsgStringResult>(&request);
	// An empty name can therefore also mean that no reply came.
	return result ? result->getValue() : std::wstring();
}

bool RemoteGroup::rename(const std::wstring& name)
{
	DbmRenameGroup request(m_handle, name);
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

bool RemoteGroup::remove()
{
	DbmRemoveGroup request(m_handle);
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

Ref<IProviderGroup> RemoteGroup::createGroup(const std::wstring& groupName)
{
	DbmCreateGroup request(m_handle, groupName);
	Ref<MsgHandleResult> result = m_connection->sendMessage<MsgHandleResult>(&request);
	if (!result)
		return nullptr;
	// The new object takes over the handle from the reply, so dropping the returned reference
	// releases it on the server.
	return new RemoteGroup(m_connection, result->getHandle());
}

Ref<IProviderInstance> RemoteGroup::createInstance(const std::wstring& instanceName, const Guid& instanceGuid)
{
	DbmCreateInstance request(m_handle, instanceName, instanceGuid);
	Ref<MsgHandleResult> result = m_connection->sendMessage<MsgHandleResult>(&request);
	if (!result)
		return nullptr;
	return new RemoteInstance(m_connection, result->getHandle());
}

bool RemoteGroup::getChildGroups(RefArray<IProviderGroup>& outChildGroups)
{
	DbmGetChildGroups request(m_handle);
	Ref<MsgHandleArrayResult> result = m_connection->sendMessage<MsgHandleArrayResult>(&request);
	if (!result)
		return false;
	// Groups are appended, so what the caller's array already holds stays in it. Without a reply
	// the array is left untouched.
	for (uint32_t handle : result->getHandles())
		outChildGroups.push_back(new RemoteGroup(m_connection, handle));
	return true;
}

bool RemoteGroup::getChildInstances(RefArray<IProviderInstance>& outChildInstances)
{
	DbmGetChildInstances request(m_handle);
	Ref<MsgHandleArrayResult> result = m_connection->sendMessage<MsgHandleArrayResult>(&request);
	if (!result)
		return false;
	for (uint32_t handle : result->getHandles())
		outChildInstances.push_back(new RemoteInstance(m_connection, handle));
	return true;
}

}
