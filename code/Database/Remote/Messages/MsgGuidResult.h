/*
 * Holds the GUID that serialize() fills in; the reference from getValue() lives only as long as
 * the message.
 */
#pragma once

#include "Core/Guid.h"
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers with an instance's GUID.
class MsgGuidResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	MsgGuidResult();

	bool serialize(ISerializer& serializer) override;

	const Guid& getValue() const { return m_value; }

private:
	Guid m_value;
};

}
