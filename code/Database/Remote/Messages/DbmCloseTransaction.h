/*
 * One-handle request; the explicit constructor keeps a plain integer from silently becoming a
 * message. The handle is 0 until set.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Ends an instance's transaction.
class DbmCloseTransaction : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmCloseTransaction();

	explicit DbmCloseTransaction(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
