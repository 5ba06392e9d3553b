/*
 * Checks that the typed getObject answers a stored object when asked for its own type or a base
 * type, and null for a derived type or an instance without an object.
 */
#include <gtest/gtest.h>
#include "Database/Database.h"
#include "Database/Instance.h"
#include "ProviderTestSupport.h"

using namespace korvane;
using namespace korvane::db;
using namespace korvane::db::test;

namespace
{

class InstanceTypedObjectTest : public MemoryDatabaseTest
{
};

TEST_F(InstanceTypedObjectTest, AnswersTheObjectOnlyForItsTypeOrABase)
{
	Ref<Database> database = createDatabase();
	Ref<Instance> special = database->createInstance(L"g/special");
	Ref<Instance> plain = database->createInstance(L"g/plain");
	Ref<Instance> empty = database->createInstance(L"g/empty");
	ASSERT_TRUE(special && plain && empty);

	Ref<SpecialThing> thing = new SpecialThing();
	thing->number = 7;
	ASSERT_TRUE(special->checkout() && special->setObject(thing) && special->commit());
	ASSERT_TRUE(storeThing(plain, 3, L"three"));

	Ref<SpecialThing> asSpecial = special->getObject<SpecialThing>();
	ASSERT_TRUE(asSpecial);
	EXPECT_EQ(asSpecial->number, 7);
	// The base type still reaches the stored SpecialThing, so its number 7 comes back.
	Ref<Thing> asBase = special->getObject<Thing>();
	ASSERT_TRUE(asBase);
	EXPECT_EQ(asBase->number, 7);

	// A plain Thing is no SpecialThing.
	EXPECT_FALSE(plain->getObject<SpecialThing>());
	Ref<Thing> plainThing = plain->getObject<Thing>();
	ASSERT_TRUE(plainThing);
	EXPECT_EQ(plainThing->text, L"three");

	// Nothing was stored here, so null comes from absence, not from a type mismatch.
	EXPECT_FALSE(empty->getObject<Thing>());
}

}
