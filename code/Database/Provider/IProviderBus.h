#pragma once

#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Database/Provider/ProviderEvent.h"

namespace korvane::db
{

/*! Change-event channel of one connection to a database. An event put here reaches every
 * connection to the same database, this one included.
 */
class IProviderBus : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual bool putEvent(ProviderEvent event, const Guid& eventId) = 0;

	/*! Takes the next pending event; false when none is pending (the out values are then
	 * unspecified). `outRemote` tells whether another connection published it.
	 */
	virtual bool getEvent(ProviderEvent& outEvent, Guid& outEventId, bool& outRemote) = 0;
};

}
