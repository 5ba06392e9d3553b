/*
 * Wraps one database file for the writers: create must succeed before store does anything, and
 * close can be called at any time. A failure sets a flag that makes later stores return false
 * without touching the database, until the next create clears it.
 */
#include "Tools/ContentBuilder/ContentDatabase.h"

#include "Core/Io/FileSystem.h"
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Log/Log.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"

using namespace korvane;

namespace game::content
{

ContentDatabase::ContentDatabase() = default;

ContentDatabase::~ContentDatabase()
{
	close();
}

bool ContentDatabase::create(const std::wstring& fileName)
{
	close();
	m_failed = false;
	// The connection string below names the provider only as text, so the class is referenced here
	// in code.
	forceLinkType(db::CompactDatabase::getClassTypeInfo());

	// A compact file keeps the blocks of what it held before; starting from nothing keeps the bytes the same every run.
	FileSystem& fileSystem = FileSystem::getInstance();
	if (fileSystem.exist(Path(fileName)) && !fileSystem.remove(Path(fileName)))
	{
		log::error << L"Content database failed; unable to remove \"" << fileName << L"\"" << Endl;
		m_failed = true;
		return false;
	}

	m_database = new db::Database();
	if (!m_database->create(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + fileName)))
	{
		log::error << L"Content database failed; unable to create \"" << fileName << L"\"" << Endl;
		m_database = nullptr;
		m_failed = true;
		return false;
	}
	return true;
}

void ContentDatabase::close()
{
	if (m_database)
		m_database->close();
	m_database = nullptr;
}

bool ContentDatabase::store(const std::wstring& path, const Guid& guid, ISerializable* object, const std::vector<uint8_t>* data)
{
	if (m_failed || !m_database)
		return false;

	Ref<db::Instance> instance = m_database->createInstance(path, db::CifDefault, &guid);
	bool ok = instance && instance->checkout();
	if (ok && object)
		ok = instance->setObject(object);
	if (ok && data)
	{
		Ref<IStream> stream = instance->writeData(L"Data");
		// Empty data still opens the stream but skips the write; a short write counts as a
		// failure.
		ok = stream && (data->empty() || stream->write(data->data(), int32_t(data->size())) == int32_t(data->size()));
		if (stream)
			stream->close();
	}
	// The instance is committed only when every step before it worked. Otherwise the checkout is
	// reverted, unless no instance was made at all.
	if (ok)
		ok = instance->commit();
	else if (instance)
		instance->revert();

	if (!ok)
	{
		log::error << L"Content database failed; unable to store \"" << path << L"\" " << guid.format() << Endl;
		m_failed = true;
	}
	return ok;
}

}
