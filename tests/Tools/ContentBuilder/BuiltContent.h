#pragma once

#include <memory>
#include <string>
#include "Core/FileSystemTestSupport.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace game::content
{

/*! The database the builder writes, built once for the whole test program into a temporary
 * folder; each test opens it anew.
 */
class BuiltContent
{
public:
	//! Whether the builder wrote the file.
	static bool built() { return instance().m_built; }

	static std::wstring wideFileName() { return instance().m_folder.wide("Halvorn.compact"); }

	static std::string nativeFileName() { return instance().m_folder.native("Halvorn.compact"); }

	static bool open(korvane::db::Database* database)
	{
		korvane::forceLinkType(korvane::db::CompactDatabase::getClassTypeInfo());
		return built() && database->open(korvane::db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + wideFileName()));
	}

private:
	BuiltContent()
	:	m_built(m_folder.valid() && ContentBuilder().buildDatabase(m_folder.wide("Halvorn.compact")))
	{
	}

	static BuiltContent& instance()
	{
		static BuiltContent content;
		return content;
	}

	korvane::test::TempFolder m_folder;
	bool m_built;
};

}
