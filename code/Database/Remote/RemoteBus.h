#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Database/Provider/IProviderBus.h"

namespace korvane::db
{

class RemoteConnection;

//! The server's event bus for this connection; its destruction releases the handle there.
class RemoteBus : public IProviderBus
{
	KORVANE_RTTI_CLASS;

public:
	RemoteBus(RemoteConnection* connection, uint32_t handle);

	~RemoteBus() override;

	bool putEvent(ProviderEvent event, const Guid& eventId) override;

	//! The out values stay untouched when no event is pending or no reply came.
	bool getEvent(ProviderEvent& outEvent, Guid& outEventId, bool& outRemote) override;

private:
	Ref<RemoteConnection> m_connection;
	uint32_t m_handle;
};

}
