#pragma once

#include <string>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Binds the server database of that name to the connection.
class DbmOpen : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmOpen();

	explicit DbmOpen(const std::wstring& name);

	bool serialize(ISerializer& serializer) override;

private:
	std::wstring m_name;
};

}
