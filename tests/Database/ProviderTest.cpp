/*
 * Writes a group, an instance, an object and a 70000-byte data stream through one connection,
 * closes it and reads everything back through a second one, once for each option string of the
 * memory provider.
 */
#include <gtest/gtest.h>
#include "Database/Database.h"
#include "ProviderTestSupport.h"

using namespace korvane;
using namespace korvane::db;
using namespace korvane::db::test;

namespace
{

class ProviderRoundTripTest : public MemoryDatabaseTest, public testing::WithParamInterface<const wchar_t*>
{
};

// The front end sees every provider the same way: what one connection stored, the next reads.
TEST_P(ProviderRoundTripTest, StoredContentsComeBackAfterReopening)
{
	std::vector<uint8_t> data(70000);
	// The bytes run 0, 16, 32, 49 and so on, so a shifted or missing byte shows; i = 16 gives 2096
	// >> 3 = 262, which is cut to 6.
	for (size_t i = 0; i < data.size(); ++i)
		data[i] = uint8_t((i * 131) >> 3);

	Guid guid;
	{
		Ref<Database> database = createDatabase(GetParam());
		Ref<Group> a = database->createGroup(L"a");
		ASSERT_TRUE(a);
		Ref<Instance> b = a->createInstance(L"b");
		ASSERT_TRUE(b && b->checkout());
		Ref<Thing> thing = new Thing();
		thing->number = 1234;
		thing->text = L"b's object";
		ASSERT_TRUE(b->setObject(thing));
		ASSERT_TRUE(writeAll(b->writeData(L"Data"), data));
		ASSERT_TRUE(b->commit());
		guid = b->getGuid();
		database->close();
	}

	// The store does not remember the options, so this connection must choose the same serializer
	// as the first one to read the object.
	Ref<Database> database = openDatabase(GetParam());
	Ref<Instance> byPath = database->getInstanceByPath(L"a/b", &Thing::getClassTypeInfo());
	Ref<Instance> byGuid = database->getInstance(guid);
	ASSERT_TRUE(byPath);
	EXPECT_EQ(byPath.ptr(), byGuid.ptr());
	EXPECT_EQ(byPath->getPrimaryTypeName(), L"test.db.Thing");

	Ref<Thing> thing = checkedCast<Thing>(byPath->getObject());
	ASSERT_TRUE(thing);
	EXPECT_EQ(thing->number, 1234);
	EXPECT_EQ(thing->text, L"b's object");

	Ref<IStream> stream = byPath->readData(L"Data");
	ASSERT_TRUE(stream);
	EXPECT_EQ(readAll(stream), data);
	stream->close();
}

INSTANTIATE_TEST_SUITE_P(Modes, ProviderRoundTripTest,
	testing::Values(L"", L"bus=no", L"transactions=true", L"xml=1", L"transactions=1;xml=1;bus=0"));

}
