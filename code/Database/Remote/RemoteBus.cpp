/*
 * Turns bus calls into exchanges on the shared connection, naming the server's bus by m_handle.
 * The Ref to the connection keeps it alive until the destructor has sent its release request.
 */
#include "Database/Remote/RemoteBus.h"

#include "Database/Remote/Messages/CnmReleaseObject.h"
#include "Database/Remote/Messages/DbmGetEvent.h"
#include "Database/Remote/Messages/DbmGetEventResult.h"
#include "Database/Remote/Messages/DbmPutEvent.h"
#include "Database/Remote/RemoteConnection.h"
#include "Database/Remote/RemoteStatus.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.RemoteBus", RemoteBus, IProviderBus)

RemoteBus::RemoteBus(RemoteConnection* connection, uint32_t handle)
:	m_connection(connection)
,	m_handle(handle)
{
}

RemoteBus::~RemoteBus()
{
	// The reply is ignored, as a destructor has no way to return a failure; on a closed connection
	// the exchange returns at once.
	CnmReleaseObject request(m_handle);
	m_connection->sendMessage<MsgStatus>(&request);
}

bool RemoteBus::putEvent(ProviderEvent event, const Guid& eventId)
{
	// The event travels as int32_t and getEvent() casts it back, so the enum's values are part of
	// the wire format.
	DbmPutEvent request(m_handle, int32_t(event), eventId);
	return succeeded(m_connection->sendMessage<MsgStatus>(&request));
}

bool RemoteBus::getEvent(ProviderEvent& outEvent, Guid& outEventId, bool& outRemote)
{
	DbmGetEvent request(m_handle);
	Ref<DbmGetEventResult> result = m_connection->sendMessage<DbmGetEventResult>(&request);
	if (!result || !result->getHaveEvent())
		return false;
	outEvent = ProviderEvent(result->getEvent());
	outEventId = result->getEventId();
	outRemote = result->getRemote();
	return true;
}

}
