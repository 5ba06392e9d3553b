#pragma once

#include <string>
#include <vector>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers with the names of an instance's data streams (the member is named "handles" on the wire).
class MsgStringArrayResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	MsgStringArrayResult();

	bool serialize(ISerializer& serializer) override;

	const std::vector<std::wstring>& getNames() const { return m_names; }

private:
	std::vector<std::wstring> m_names;
};

}
