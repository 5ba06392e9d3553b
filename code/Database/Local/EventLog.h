#pragma once

#include <map>
#include <vector>
#include "Core/Guid.h"
#include "Core/Serialization/ISerializable.h"
#include "Database/Provider/ProviderEvent.h"

namespace korvane::db
{

/*! The change events waiting for each connection to a folder database, kept in shared memory:
 * per reader (a bus's GUID) the events it has not taken yet, in the order they were put.
 */
class EventLog : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	struct Entry
	{
		Guid sender;
		ProviderEvent event = PeInvalid;
		Guid eventId;
	};

	using Pending = std::map<Guid, std::vector<Entry>>;

	Pending& getPending() { return m_pending; }

	bool serialize(ISerializer& serializer) override;

private:
	Pending m_pending;
};

}
