#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/IStream.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Resource/ResourceManager.h"

namespace korvane::test
{

/*! A compact database file in a new temporary folder, and a resource manager to bind what it holds
 * through; the test adds the factories it needs.
 */
class TestDatabase
{
public:
	explicit TestDatabase(const std::string& fileName = "test.compact")
	{
		EXPECT_TRUE(folder.valid());
		forceLinkType(db::CompactDatabase::getClassTypeInfo());
		const bool created = folder.valid() &&
			database->create(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + folder.wide(fileName)));
		EXPECT_TRUE(created);
		if (!created)
			database = nullptr;
	}

	~TestDatabase() { close(); }

	TestDatabase(const TestDatabase&) = delete;
	TestDatabase& operator=(const TestDatabase&) = delete;

	//! Whether the database file was made; fixtures assert it in SetUp.
	bool valid() const { return database != nullptr; }

	/*! Stores the object (when given) under a new instance, with the bytes as its "Data" stream
	 * when given, and under the GUID when given.
	 */
	Guid store(const std::wstring& path, ISerializable* object, const std::vector<uint8_t>* data = nullptr, const Guid* guid = nullptr)
	{
		Ref<db::Instance> instance = database ? database->createInstance(path, db::CifDefault, guid) : nullptr;
		EXPECT_TRUE(instance && instance->checkout());
		if (!instance)
			return Guid();
		if (object)
		{
			EXPECT_TRUE(instance->setObject(object));
		}
		if (data)
		{
			Ref<IStream> stream = instance->writeData(L"Data");
			EXPECT_TRUE(stream);
			if (stream)
			{
				if (!data->empty())
				{
					EXPECT_EQ(int32_t(data->size()), stream->write(data->data(), int32_t(data->size())));
				}
				stream->close();
			}
		}
		EXPECT_TRUE(instance->commit());
		return instance->getGuid();
	}

	/*! Drops the factories and closes the database; fixtures call it in TearDown when what the
	 * factories made must go before something else the fixture tears down.
	 */
	void close()
	{
		if (resourceManager)
			resourceManager->removeAllFactories();
		resourceManager = nullptr;
		if (database)
			database->close();
		database = nullptr;
	}

	TempFolder folder;
	Ref<db::Database> database = new db::Database();
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
};

}
