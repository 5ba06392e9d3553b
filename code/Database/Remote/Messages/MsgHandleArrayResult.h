#pragma once

#include <cstdint>
#include <vector>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers with the handles of child groups or child instances, in the server's order.
class MsgHandleArrayResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	MsgHandleArrayResult();

	bool serialize(ISerializer& serializer) override;

	const std::vector<uint32_t>& getHandles() const { return m_handles; }

private:
	std::vector<uint32_t> m_handles;
};

}
