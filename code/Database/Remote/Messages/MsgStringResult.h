#pragma once

#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers with a name or a type name.
class MsgStringResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	MsgStringResult();

	bool serialize(ISerializer& serializer) override;

	const std::wstring& getValue() const { return m_value; }

private:
	std::wstring m_value;
};

}
