/*
 * Compares the run-time type records of the database classes listed here with expected values. The
 * test first fetches the two base records that several rows share, then passes one table to the
 * shared helper expectTypeRecords. A row holds the record that the class returns, its qualified
 * name, a pointer to its base's record, a number and a flag.
 */
#include <gtest/gtest.h>
#include "Common/TypeRecords.h"
#include "Core/Serialization/ISerializable.h"
#include "Database/Compact/BlockFile.h"
#include "Database/Compact/BlockWriteStream.h"
#include "Database/Compact/CompactBlockEntry.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/Compact/CompactGroupEntry.h"
#include "Database/Compact/CompactInstanceEntry.h"
#include "Database/Compact/CompactRegistry.h"
#include "Database/Provider/IProviderBus.h"
#include "Database/Provider/IProviderDatabase.h"
#include "Database/Provider/IProviderGroup.h"
#include "Database/Provider/IProviderInstance.h"

using namespace korvane;
using namespace korvane::db;

TEST(TypeRecordTest, EveryDatabaseClass)
{
	// getClassTypeInfo() returns a reference, so taking its address lets the rows name the very
	// object that the base class hands out.
	const TypeInfo* object = &Object::getClassTypeInfo();
	// Base of the registry and the three entry classes; CompactDatabase and BlockWriteStream name
	// other bases in their rows.
	const TypeInfo* serializable = &ISerializable::getClassTypeInfo();
	// The names are literals that include the namespace, so renaming a class means changing its
	// row as well.
	korvane::test::expectTypeRecords({
		{ IProviderDatabase::getClassTypeInfo(), L"korvane.db.IProviderDatabase", object, 0, false },
		{ IProviderGroup::getClassTypeInfo(), L"korvane.db.IProviderGroup", object, 0, false },
		{ IProviderInstance::getClassTypeInfo(), L"korvane.db.IProviderInstance", object, 0, false },
		{ IProviderBus::getClassTypeInfo(), L"korvane.db.IProviderBus", object, 0, false },
		{ BlockFile::getClassTypeInfo(), L"korvane.db.BlockFile", object, 0, false },
		{ BlockWriteStream::getClassTypeInfo(), L"korvane.db.BlockWriteStream", &IStream::getClassTypeInfo(), 0, false },
		{ CompactDatabase::getClassTypeInfo(), L"korvane.db.CompactDatabase", &IProviderDatabase::getClassTypeInfo(), 0, true },
		{ CompactRegistry::getClassTypeInfo(), L"korvane.db.CompactRegistry", serializable, 0, true },
		{ CompactGroupEntry::getClassTypeInfo(), L"korvane.db.CompactGroupEntry", serializable, 0, true },
		{ CompactInstanceEntry::getClassTypeInfo(), L"korvane.db.CompactInstanceEntry", serializable, 0, true },
		{ CompactBlockEntry::getClassTypeInfo(), L"korvane.db.CompactBlockEntry", serializable, 0, true },
	});
}
