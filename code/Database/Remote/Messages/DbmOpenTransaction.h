/*
 * One-handle request; commit and close requests carry a handle of their own rather than a
 * transaction identifier.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Starts a transaction on an instance.
class DbmOpenTransaction : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmOpenTransaction();

	explicit DbmOpenTransaction(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
