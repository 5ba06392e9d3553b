/*
 * Tests type records and the registry that finds them by name. A small hierarchy, Shape with
 * Square, Tile and Circle, is registered through the four implementation macros, and the first
 * tests use it to check record fields, lookup, inheritance queries and creation by factory in the
 * program-wide registry. The later tests fill a private TypeRegistry with hand-made records, so
 * order, duplicates and growth can be checked on exact slots and counts that other registered
 * classes do not disturb.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>
#include "Core/Io/IStream.h"
#include "Core/Memory/PoolAllocator.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Rtti/TypeRegistry.h"

using namespace korvane;

namespace test::type
{

class Shape : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual int corners() const = 0;
};

class Square : public Shape
{
	KORVANE_RTTI_CLASS;

public:
	int corners() const override { return 4; }
	double side = 1.0;
};

class Tile : public Square
{
	KORVANE_RTTI_CLASS;

public:
	// Makes Tile larger than Square, which the size comparison in RecordFields relies on.
	char pattern[24] = {};
};

// Concrete, yet registered without a factory, so a failed creation is due to the record and not to
// an abstract class.
class Circle : public Shape
{
	KORVANE_RTTI_CLASS;

public:
	int corners() const override { return 0; }
};

// The macros differ in what they put into the record: the plain one leaves version 0 and no
// factory, FACTORY adds a version and a factory, EDIT also marks the class editable, and VERSION
// sets a version but no factory.
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.type.Shape", Shape, Object)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.type.Square", 2, Square, Shape)
KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"test.type.Tile", 7, Tile, Square)
KORVANE_IMPLEMENT_RTTI_VERSION_CLASS(L"test.type.Circle", 3, Circle, Shape)

}

// A class of a nested namespace, implemented with a qualified name from outside it.
namespace test::type::inner
{
class Dot : public Object
{
	KORVANE_RTTI_CLASS;
};
}
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.type.inner.Dot", 0, test::type::inner::Dot, Object)

using namespace test::type;

namespace
{

// Copying into std::wstring makes the tests compare names by text; raw wchar_t pointers would be
// compared by address.
std::vector<std::wstring> names(const std::vector<const TypeInfo*>& types)
{
	std::vector<std::wstring> out;
	for (const TypeInfo* type : types)
		out.push_back(type->getName());
	return out;
}

}

TEST(Type, RecordFields)
{
	struct Case
	{
		const TypeInfo& type;
		const wchar_t* name;
		uint32_t size;
		int32_t version;
		bool editable;
		const TypeInfo* base;
		bool factory;
	};
	const Case cases[] = {
		{ Object::getClassTypeInfo(), L"korvane.Object", sizeof(Object), 0, false, nullptr, false },
		{ Shape::getClassTypeInfo(), L"test.type.Shape", sizeof(Shape), 0, false, &Object::getClassTypeInfo(), false },
		{ Square::getClassTypeInfo(), L"test.type.Square", sizeof(Square), 2, false, &Shape::getClassTypeInfo(), true },
		{ Tile::getClassTypeInfo(), L"test.type.Tile", sizeof(Tile), 7, true, &Square::getClassTypeInfo(), true },
		{ Circle::getClassTypeInfo(), L"test.type.Circle", sizeof(Circle), 3, false, &Shape::getClassTypeInfo(), false },
		{ PoolAllocator::getClassTypeInfo(), L"korvane.PoolAllocator", sizeof(PoolAllocator), 0, false,
			&Object::getClassTypeInfo(), false },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.name);
		EXPECT_STREQ(c.type.getName(), c.name);
		EXPECT_EQ(c.type.getSize(), c.size);
		EXPECT_EQ(c.type.getVersion(), c.version);
		EXPECT_EQ(c.type.isEditable(), c.editable);
		EXPECT_EQ(c.type.getBase(), c.base);
		EXPECT_EQ(c.type.getInstanceFactory() != nullptr, c.factory);
		// Compares addresses: the lookup has to return the very record the class reports, not an
		// equal one.
		EXPECT_EQ(TypeInfo::find(c.name), &c.type);
	}
	// Real sizes of this platform.
	EXPECT_GT(Tile::getClassTypeInfo().getSize(), Square::getClassTypeInfo().getSize());
}

TEST(Type, ObjectsAnswerTheirMostDerivedRecord)
{
	Tile tile;
	// The static type is now Object, so only virtual dispatch can lead to Tile's record.
	const Object& asObject = tile;
	EXPECT_EQ(&asObject.getTypeInfo(), &Tile::getClassTypeInfo());
	Object plain;
	EXPECT_EQ(&plain.getTypeInfo(), &Object::getClassTypeInfo());
}

TEST(Type, FindByName)
{
	EXPECT_EQ(TypeInfo::find(L"test.type.Square"), &Square::getClassTypeInfo());
	EXPECT_EQ(TypeInfo::find(L"test.type.inner.Dot"), &inner::Dot::getClassTypeInfo());
	// Near misses such as changed case, a missing last letter or a trailing space must not match,
	// so lookup takes exact names only.
	for (const wchar_t* missing : { L"", L"test.type.square", L"TEST.TYPE.SQUARE", L"test.type.Squar",
			 L"test.type.Square ", L"test.type.Nothing" })
		EXPECT_EQ(TypeInfo::find(missing), nullptr) << testing::PrintToString(std::wstring(missing));
}

TEST(Type, RegistryIsSortedAndHoldsEveryRecord)
{
	std::vector<const TypeInfo*> all;
	TypeInfo::findAllOf(Object::getClassTypeInfo(), all);
	// Object, the four shapes, Dot and PoolAllocator make seven. It is a lower bound because other
	// linked classes register too.
	ASSERT_GE(all.size(), 7u);
	for (size_t i = 1; i < all.size(); ++i)
		EXPECT_LE(std::wstring_view(all[i - 1]->getName()).compare(all[i]->getName()), 0)
			<< testing::PrintToString(std::wstring(all[i]->getName()));
	// This also rules out duplicate names: of two records with one name, find could return only
	// one, and the other would fail here.
	for (const TypeInfo* type : all)
		EXPECT_EQ(TypeInfo::find(type->getName()), type);
	for (const TypeInfo* expected : { &Object::getClassTypeInfo(), &Shape::getClassTypeInfo(), &Tile::getClassTypeInfo(),
			 &PoolAllocator::getClassTypeInfo() })
		EXPECT_NE(std::find(all.begin(), all.end(), expected), all.end()) << testing::PrintToString(std::wstring(expected->getName()));
}

TEST(Type, IsTypeOf)
{
	const TypeInfo& object = Object::getClassTypeInfo();
	const TypeInfo& shape = Shape::getClassTypeInfo();
	const TypeInfo& square = Square::getClassTypeInfo();
	const TypeInfo& tile = Tile::getClassTypeInfo();
	const TypeInfo& circle = Circle::getClassTypeInfo();

	// The first argument is the type in question, the second the class it must equal or derive
	// from, so swapping them changes the answer.
	EXPECT_TRUE(isTypeOf(tile, tile));
	EXPECT_TRUE(isTypeOf(tile, square));
	EXPECT_TRUE(isTypeOf(tile, shape));
	EXPECT_TRUE(isTypeOf(tile, object));
	EXPECT_TRUE(isTypeOf(object, object));
	EXPECT_FALSE(isTypeOf(square, tile));
	EXPECT_FALSE(isTypeOf(object, shape));
	EXPECT_FALSE(isTypeOf(circle, square));
	EXPECT_FALSE(isTypeOf(tile, circle));
}

TEST(Type, FindAllOfListsBaseAndDerivedInRegistryOrder)
{
	std::vector<const TypeInfo*> shapes;
	TypeInfo::findAllOf(Shape::getClassTypeInfo(), shapes);
	EXPECT_EQ(names(shapes),
		(std::vector<std::wstring>{ L"test.type.Circle", L"test.type.Shape", L"test.type.Square", L"test.type.Tile" }));

	// Starts with an entry already in place to show that findAllOf appends to the vector and does
	// not clear it.
	std::vector<const TypeInfo*> leaf = { &Object::getClassTypeInfo() };
	TypeInfo::findAllOf(Tile::getClassTypeInfo(), leaf);
	EXPECT_EQ(names(leaf), (std::vector<std::wstring>{ L"korvane.Object", L"test.type.Tile" }));
}

TEST(Type, CreateInstance)
{
	EXPECT_FALSE(Shape::getClassTypeInfo().createInstance());
	EXPECT_FALSE(Circle::getClassTypeInfo().createInstance());
	EXPECT_FALSE(Object::getClassTypeInfo().createInstance());
	// Stops the test if the lookup fails, since the next line dereferences its result.
	ASSERT_EQ(TypeInfo::find(L"korvane.IStream"), &IStream::getClassTypeInfo());
	EXPECT_FALSE(TypeInfo::find(L"korvane.IStream")->createInstance());

	Ref<Object> square = Square::getClassTypeInfo().createInstance();
	ASSERT_TRUE(square);
	EXPECT_EQ(&square->getTypeInfo(), &Square::getClassTypeInfo());
	EXPECT_TRUE(square->isOnObjectHeap());
	// The returned Ref is the sole owner.
	EXPECT_EQ(square->getReferenceCount(), 1);
	EXPECT_EQ(checkedCast<Square>(square)->corners(), 4);

	Ref<Object> tile = TypeInfo::find(L"test.type.Tile")->createInstance();
	ASSERT_TRUE(tile);
	EXPECT_EQ(&tile->getTypeInfo(), &Tile::getClassTypeInfo());
	EXPECT_NE(tile.ptr(), square.ptr());
}

TEST(Type, ConcurrentLookUpsAndCreation)
{
	std::vector<std::thread> threads;
	// Workers only count failures; the total is asserted on the main thread after the joins.
	std::atomic<int> failures{ 0 };
	for (int t = 0; t < 4; ++t)
	{
		threads.emplace_back([&] {
			for (int i = 0; i < 500; ++i)
			{
				const TypeInfo* type = TypeInfo::find(L"test.type.Tile");
				Ref<Object> object = type ? type->createInstance() : nullptr;
				if (!object || !checkedCast<Square>(object.ptr()))
					++failures;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(failures.load(), 0);
}

TEST(Type, TypeNameOrNull)
{
	Square square;
	EXPECT_STREQ(core::getTypeNameOrNull(&square), L"test.type.Square");
	EXPECT_STREQ(core::getTypeNameOrNull(nullptr), L"(null)");
}

TEST(Type, ForceLinkTypeLeavesRecordAlone)
{
	forceLinkType(Tile::getClassTypeInfo());
	EXPECT_STREQ(Tile::getClassTypeInfo().getName(), L"test.type.Tile");
}

namespace
{

// Records owned by one test registry.
class RegistryTest : public testing::Test
{
protected:
	TypeRegistry registry;
	std::deque<std::wstring> storedNames;
	// A deque keeps its elements in place when it grows at the end, so pointers to names and
	// records stay valid while more are added.
	std::deque<TypeInfo> records;

	// Runs before the members are destroyed, so the registry is emptied while its records still
	// exist.
	~RegistryTest() override { registry.clear(); }

	const TypeInfo* add(const std::wstring& name)
	{
		storedNames.push_back(name);
		records.emplace_back(storedNames.back().c_str(), 8, 0, false, nullptr, nullptr);
		registry.insert(&records.back());
		return &records.back();
	}

	// Pads to four digits so that text order equals numeric order: 7 gives t.0007. The number must
	// have at most four digits, or the subtraction wraps around.
	static std::wstring numbered(int i)
	{
		std::wstring digits = std::to_wstring(i);
		return L"t." + std::wstring(4 - digits.size(), L'0') + digits;
	}

	std::vector<std::wstring> slots() const
	{
		std::vector<std::wstring> out;
		for (uint32_t i = 0; i < registry.getCount(); ++i)
			out.push_back(registry.getType(i)->getName());
		return out;
	}
};

}

TEST_F(RegistryTest, InsertKeepsNameOrder)
{
	EXPECT_EQ(registry.find(L"a.A"), nullptr);
	add(L"a.B");
	add(L"a.A");
	add(L"a.C");
	EXPECT_EQ(slots(), (std::vector<std::wstring>{ L"a.A", L"a.B", L"a.C" }));
	EXPECT_EQ(registry.getCapacity(), TypeRegistry::GrowStep);
}

TEST_F(RegistryTest, OrderIsByCodeUnitAndCaseSensitive)
{
	add(L"b");
	add(L"B");
	add(L"a.b");
	add(L"a");
	add(std::wstring(1, wchar_t(0xe9)));
	// B (0x42) sorts before a (0x61), a prefix before the longer name, and 0xe9 last.
	EXPECT_EQ(slots(), (std::vector<std::wstring>{ L"B", L"a", L"a.b", L"b", std::wstring(1, wchar_t(0xe9)) }));
	EXPECT_EQ(registry.find(L"A"), nullptr);
}

TEST_F(RegistryTest, EqualNamesGoAfterAndOneIsFound)
{
	const TypeInfo* first = add(L"x.Same");
	add(L"x.Other");
	const TypeInfo* second = add(L"x.Same");
	EXPECT_EQ(registry.getType(1), first);
	EXPECT_EQ(registry.getType(2), second);
	// Which of the two equal names is found is left open; only their slot order is fixed.
	const TypeInfo* found = registry.find(L"x.Same");
	EXPECT_TRUE(found == first || found == second);
}

TEST_F(RegistryTest, GrowsBy1024WithoutReordering)
{
	// Reverse order, so every insert moves the slots above it.
	for (int i = 1023; i >= 1; --i)
	{
		add(numbered(i));
	}
	EXPECT_EQ(registry.getCount(), 1023u);
	EXPECT_EQ(registry.getCapacity(), 1024u);
	add(L"t.0000");
	EXPECT_EQ(registry.getCount(), 1024u);
	// Storage grows as soon as the last free slot is taken: 1023 records leave the capacity at
	// 1024, and the 1024th raises it to 2048.
	EXPECT_EQ(registry.getCapacity(), 2048u);
	add(L"t.9999");

	const std::vector<std::wstring> all = slots();
	ASSERT_EQ(all.size(), 1025u);
	for (int i = 0; i < 1024; ++i)
	{
		ASSERT_EQ(all[i], numbered(i));
		ASSERT_NE(registry.find(numbered(i)), nullptr) << i;
	}
	EXPECT_EQ(all[1024], L"t.9999");
	// Would sort between t.1023 and t.9999, so the search has to miss between two existing
	// neighbours.
	EXPECT_EQ(registry.find(L"t.1024"), nullptr);
}
