#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Makes an instance's changes permanent; the transaction stays open.
class DbmCommitTransaction : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmCommitTransaction();

	explicit DbmCommitTransaction(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
