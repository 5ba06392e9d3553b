/*
 * Reply holding an event's kind, GUID and remote flag.
 */
#pragma once

#include <cstdint>
#include "Core/Guid.h"
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers a bus with the pending event, if any.
class DbmGetEventResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetEventResult();

	bool serialize(ISerializer& serializer) override;

	// Check this first: without an event the other getters carry no event to act on.
	bool getHaveEvent() const { return m_haveEvent; }

	int32_t getEvent() const { return m_event; }

	const Guid& getEventId() const { return m_eventId; }

	bool getRemote() const { return m_remote; }

private:
	bool m_haveEvent = false;
	// Same width as ProviderEvent's underlying type.
	int32_t m_event = 0;
	Guid m_eventId;
	bool m_remote = false;
};

}
