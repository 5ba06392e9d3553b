#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Common/TestDatabase.h"
#include "Core/Guid.h"
#include "Core/Serialization/ISerializable.h"
#include "Database/Database.h"

namespace korvane::render::test
{

//! The shared test database, filled with assets under paths of its own and bytes held in strings.
class ContentDatabase
{
public:
	db::Database* get() const { return m_database.database; }

	//! Commits an instance with the object and, when given, a "Data" stream and a GUID; answers its GUID.
	Guid add(ISerializable* object, const std::string* data, const Guid* guid = nullptr)
	{
		const std::wstring path = L"asset" + std::to_wstring(m_count++);
		if (!data)
			return m_database.store(path, object, nullptr, guid);
		const std::vector<uint8_t> bytes(data->begin(), data->end());
		return m_database.store(path, object, &bytes, guid);
	}

	Guid add(ISerializable* object, const std::string& data) { return add(object, &data); }

private:
	korvane::test::TestDatabase m_database{ "content.compact" };
	int32_t m_count = 0;
};

}
