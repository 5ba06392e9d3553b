#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::db
{
class Database;
}

namespace game::content
{

/*! The database the builder writes: a new compact database file, and a way to store one asset
 * (an object, and optionally a "Data" stream) under a path and a given GUID. The first failure
 * is logged and remembered; later stores are then skipped, so one look at the end tells.
 */
class ContentDatabase
{
public:
	ContentDatabase();

	~ContentDatabase();

	ContentDatabase(const ContentDatabase&) = delete;
	ContentDatabase& operator=(const ContentDatabase&) = delete;

	//! Creates the file anew; one that exists is removed first.
	bool create(const std::wstring& fileName);

	void close();

	//! Stores the object at the path under the GUID, with the bytes as its "Data" stream when given.
	bool store(const std::wstring& path, const korvane::Guid& guid, korvane::ISerializable* object, const std::vector<uint8_t>* data = nullptr);

	bool failed() const { return m_failed; }

	korvane::db::Database* getDatabase() const { return m_database; }

private:
	korvane::Ref<korvane::db::Database> m_database;
	bool m_failed = false;
};

}
