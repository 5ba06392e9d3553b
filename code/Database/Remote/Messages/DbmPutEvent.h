/*
 * Request with a bus handle and event.
 */
#pragma once

#include <cstdint>
#include "Core/Guid.h"
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Publishes a change event on a bus.
class DbmPutEvent : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmPutEvent();

	DbmPutEvent(uint32_t handle, int32_t event, const Guid& eventId);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	// A plain integer as wide as ProviderEvent; 0 equals PeInvalid, so a default-constructed
	// message names no real event.
	int32_t m_event = 0;
	Guid m_eventId;
};

}
