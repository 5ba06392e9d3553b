#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include "Core/FileSystemTestSupport.h"
#include "Core/Guid.h"
#include "Core/Io/IStream.h"
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"

namespace korvane::render::test
{

//! A compact database in a temporary folder that tests fill with assets.
class ContentDatabase
{
public:
	ContentDatabase()
	{
		forceLinkType(db::CompactDatabase::getClassTypeInfo());
		m_database = new db::Database();
		if (!m_folder.valid() ||
			!m_database->create(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + m_folder.wide("content.compact"))))
			m_database = nullptr;
	}

	~ContentDatabase()
	{
		if (m_database)
			m_database->close();
	}

	ContentDatabase(const ContentDatabase&) = delete;
	ContentDatabase& operator=(const ContentDatabase&) = delete;

	db::Database* get() const { return m_database; }

	/*! Commits an instance with the object and, when given, a "Data" stream and a GUID; answers
	 * its GUID (an invalid one on failure).
	 */
	Guid add(ISerializable* object, const std::string* data, const Guid* guid = nullptr)
	{
		const std::wstring path = L"asset" + std::to_wstring(m_count++);
		Ref<db::Instance> instance = m_database ? m_database->createInstance(path, db::CifDefault, guid) : nullptr;
		if (!instance || !instance->checkout())
			return Guid();
		if (object && !instance->setObject(object))
			return Guid();
		if (data)
		{
			Ref<IStream> stream = instance->writeData(L"Data");
			if (!stream)
				return Guid();
			const bool written = stream->write(data->data(), int32_t(data->size())) == int32_t(data->size());
			stream->close();
			if (!written)
				return Guid();
		}
		return instance->commit() ? instance->getGuid() : Guid();
	}

	Guid add(ISerializable* object, const std::string& data) { return add(object, &data); }

private:
	korvane::test::TempFolder m_folder;
	Ref<db::Database> m_database;
	int32_t m_count = 0;
};

//! Little-endian bytes of 32-bit values, appended.
inline void put32(std::string& bytes, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		bytes.push_back(char(uint8_t(value >> (8 * i))));
}

inline void putFloat(std::string& bytes, float value)
{
	uint32_t bits;
	static_assert(sizeof(bits) == sizeof(value));
	std::memcpy(&bits, &value, 4);
	put32(bytes, bits);
}

}
