/*
 * Stores the pending events as a map from reader GUID to a list of entries, with EntryMember
 * describing how each single entry is written and read.
 */
#include "Database/Local/EventLog.h"

#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/VectorMember.h"

namespace korvane::db
{
namespace
{

// Events are stored by name, and the null row ends the table. LocalBus's isStoredKind accepts the
// same five kinds, so a new kind belongs in both.
const EnumMember<ProviderEvent>::Key c_eventKeys[] =
{
	{ L"PeInvalid", PeInvalid },
	{ L"PeCommited", PeCommited },
	{ L"PeReverted", PeReverted },
	{ L"PeRenamed", PeRenamed },
	{ L"PeRemoved", PeRemoved },
	{ nullptr, PeInvalid }
};

class EntryMember : public CompositeMember
{
public:
	EntryMember(const wchar_t* name, EventLog::Entry& value) : CompositeMember(name, true), m_value(&value) {}

	bool serialize(ISerializer& serializer) const override
	{
		if (!(serializer >> Member<Guid>(L"sender", m_value->sender)))
			return false;
		if (!(serializer >> EnumMember<ProviderEvent>(L"event", m_value->event, c_eventKeys)))
			return false;
		return serializer >> Member<Guid>(L"eventId", m_value->eventId);
	}

private:
	// Not owned; through this pointer the const serialize can still fill the caller's entry when
	// reading.
	EventLog::Entry* m_value;
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.EventLog", 0, EventLog, ISerializable)

bool EventLog::serialize(ISerializer& serializer)
{
	using EntriesMember = VectorMember<Entry, EntryMember>;
	return serializer >> MapMember<Guid, std::vector<Entry>, Member<Guid>, EntriesMember>(L"pending", m_pending);
}

}
