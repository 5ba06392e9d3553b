#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Io/Path.h"
#include "Core/Log/Log.h"
#include "Core/Math/ColorRgba8.h"
#include "Core/Math/Matrix33.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/SimdScalar.h"
#include "Core/Math/Transform.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"
#include "Core/RefArray.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/BitMaskMember.h"
#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/InlineObjectMember.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/PairMember.h"
#include "Core/Serialization/RangeMember.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Core/Serialization/TransformMember.h"
#include "Core/Serialization/TypeRefMember.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"

using namespace korvane;

namespace
{

using Bytes = std::vector<uint8_t>;

class Node;

// Every Node alive, so that tests can break the cycles that reference counting cannot free.
std::set<Node*>& liveNodes()
{
	static std::set<Node*> s_nodes;
	return s_nodes;
}

// Version 2 added "label".
class Node : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	Node() { liveNodes().insert(this); }

	explicit Node(int32_t value_) : Node() { value = value_; }

	~Node() override { liveNodes().erase(this); }

	bool serialize(ISerializer& s) override
	{
		if (!(s >> Member<int32_t>(L"value", value)))
			return false;
		if (!(s >> ObjectRefMember<Node>(L"next", next)))
			return false;
		if (!(s >> RefArrayMember<Node>(L"children", children)))
			return false;
		if (s.getVersion() >= 2 && !(s >> Member<std::wstring>(L"label", label)))
			return false;
		return true;
	}

	int32_t value = 0;
	Ref<Node> next;
	RefArray<Node> children;
	std::wstring label;
};

// Clears the links of every node alive; afterwards the nodes free themselves.
void breakCycles()
{
	std::vector<Ref<Node>> nodes(liveNodes().begin(), liveNodes().end());
	for (Node* node : nodes)
	{
		node->next = nullptr;
		node->children.clear();
	}
}

class Leaf : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override { return s >> Member<int32_t>(L"weight", weight); }

	int32_t weight = 0;
};

class Holder : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override { return s >> RefArrayMember<ISerializable>(L"items", items); }

	RefArray<ISerializable> items;
};

// Serializable, but no instance can be made from its record.
class Unmakeable : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer&) override { return true; }
};

// Has an instance factory but cannot be serialized.
class Plain : public Object
{
	KORVANE_RTTI_CLASS;
};

// What a serializer reports while an object is being serialized.
struct Observation
{
	const ISerializable* self;
	int32_t version;
	const ISerializable* current;
	const ISerializable* outer;

	bool operator==(const Observation&) const = default;
};

std::vector<Observation> g_observations;

class Probe : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override
	{
		observe(s);
		if (!(s >> ObjectRefMember<Probe>(L"inner", inner)))
			return false;
		observe(s);
		return true;
	}

	Ref<Probe> inner;

private:
	void observe(ISerializer& s) { g_observations.push_back({ this, s.getVersion(), s.getCurrentObject(), s.getOuterObject() }); }
};

enum class Mood
{
	Calm,
	Wild
};

const EnumMember<Mood>::Key c_moodKeys[] = { { L"Calm", Mood::Calm }, { L"Wild", Mood::Wild }, { nullptr, Mood::Calm } };

const BitMaskMember::Bit c_bits[] = { { L"one", 1 }, { L"two", 2 }, { L"four", 4 }, { nullptr, 0 } };

struct Span
{
	float from = 0.0f;
	float to = 0.0f;

	bool serialize(ISerializer& s) { return s >> Member<float>(L"from", from) && s >> Member<float>(L"to", to); }

	bool operator==(const Span&) const = default;
};

// One member of every kind.
class AllKinds : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override
	{
		return
			s >> Member<bool>(L"flag", flag) &&
			s >> Member<int8_t>(L"i8", i8) &&
			s >> Member<uint8_t>(L"u8", u8) &&
			s >> Member<int16_t>(L"i16", i16) &&
			s >> Member<uint16_t>(L"u16", u16) &&
			s >> Member<int32_t>(L"i32", i32) &&
			s >> Member<uint32_t>(L"u32", u32) &&
			s >> Member<int64_t>(L"i64", i64) &&
			s >> Member<uint64_t>(L"u64", u64) &&
			s >> Member<float>(L"f", f) &&
			s >> Member<double>(L"d", d) &&
			s >> Member<std::wstring>(L"wide", wide, true) &&
			s >> Member<std::string>(L"narrow", narrow) &&
			s >> Member<Path>(L"path", path) &&
			s >> Member<Guid>(L"guid", guid) &&
			s >> Member<Guid>(L"noGuid", noGuid) &&
			s >> Member<ColorRgba8>(L"color", color) &&
			s >> Member<SimdScalar>(L"scalar", scalar) &&
			s >> Member<Vector2>(L"v2", v2) &&
			s >> Member<Vector4>(L"v4", v4) &&
			s >> Member<Quaternion>(L"q", q) &&
			s >> Member<Matrix33>(L"m33", m33) &&
			s >> Member<Matrix44>(L"m44", m44) &&
			s >> DataMember(L"data", data, (dataSize = sizeof(data))) &&
			s >> VectorMember<int32_t>(L"list", list) &&
			s >> MapMember<std::wstring, int32_t>(L"map", map) &&
			s >> PairMember<int32_t, int32_t>(L"pair", pair) &&
			s >> RangeMember(L"range", rangeLow, rangeHigh) &&
			s >> TransformMember(L"transform", transform) &&
			s >> EnumMember<Mood>(L"mood", mood, c_moodKeys) &&
			s >> BitMaskMember(L"bits", bits, c_bits) &&
			s >> TypeRefMember(L"type", type) &&
			s >> ValueObjectMember<Span>(L"span", span) &&
			s >> InlineObjectMember(L"leaf", leaf) &&
			s >> ObjectRefMember<Leaf>(L"nothing", nothing);
	}

	// Fills every member with a value other than its default.
	void fill()
	{
		flag = true;
		i8 = -8;
		u8 = 8;
		i16 = -1600;
		u16 = 1600;
		i32 = -320000;
		u32 = 3200000000u;
		i64 = -6400000000ll;
		u64 = 6400000000ull;
		f = 0.125f;
		d = 1.0 / 3.0;
		wide = std::wstring{ L'W', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0xD83D), wchar_t(0xDE00) };
		narrow = "n\xFF";
		path = Path(L"C:\\Levels\\One.scene");
		guid = Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
		color = ColorRgba8(10, 20, 30, 40);
		scalar = SimdScalar(-3.0f);
		v2 = Vector2(1.0f, -1.0f);
		v4 = Vector4(1.0f, 2.0f, 3.0f, 4.0f);
		q = Quaternion(0.0f, 0.0f, 0.6f, 0.8f);
		m33 = Matrix33(1, 2, 3, 4, 5, 6, 7, 8, 9);
		m44 = Matrix44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
		for (uint32_t i = 0; i < sizeof(data); ++i)
			data[i] = uint8_t(0xA0 + i);
		list = { 5, -5, 55 };
		map = { { L"one", 1 }, { L"two", 2 } };
		pair = { 11, 12 };
		rangeLow = -0.5f;
		rangeHigh = 0.5f;
		transform = Transform(Vector4(7.0f, 8.0f, 9.0f, 0.0f), Quaternion(0.6f, 0.0f, 0.0f, 0.8f));
		mood = Mood::Wild;
		bits = 5;
		type = &Leaf::getClassTypeInfo();
		span = { 1.5f, 2.5f };
		leaf.weight = 99;
	}

	bool operator==(const AllKinds& o) const
	{
		return flag == o.flag && i8 == o.i8 && u8 == o.u8 && i16 == o.i16 && u16 == o.u16 && i32 == o.i32 && u32 == o.u32 &&
			i64 == o.i64 && u64 == o.u64 && f == o.f && d == o.d && wide == o.wide && narrow == o.narrow &&
			path.getText() == o.path.getText() && guid == o.guid && guid.isValid() == o.guid.isValid() &&
			noGuid.isValid() == o.noGuid.isValid() && color == o.color && scalar == o.scalar && v2 == o.v2 && v4 == o.v4 &&
			q == o.q && m33 == o.m33 && m44 == o.m44 && std::memcmp(data, o.data, sizeof(data)) == 0 && list == o.list &&
			map == o.map && pair == o.pair && rangeLow == o.rangeLow && rangeHigh == o.rangeHigh && transform == o.transform &&
			mood == o.mood && bits == o.bits && type == o.type && span == o.span && leaf.weight == o.leaf.weight && nothing == o.nothing;
	}

	bool flag = false;
	int8_t i8 = 0;
	uint8_t u8 = 0;
	int16_t i16 = 0;
	uint16_t u16 = 0;
	int32_t i32 = 0;
	uint32_t u32 = 0;
	int64_t i64 = 0;
	uint64_t u64 = 0;
	float f = 0.0f;
	double d = 0.0;
	std::wstring wide;
	std::string narrow;
	Path path;
	Guid guid;
	Guid noGuid;
	ColorRgba8 color;
	SimdScalar scalar;
	Vector2 v2;
	Vector4 v4;
	Quaternion q;
	Matrix33 m33;
	Matrix44 m44;
	uint8_t data[6] = {};
	uint32_t dataSize = 0;
	std::vector<int32_t> list;
	std::map<std::wstring, int32_t> map;
	std::pair<int32_t, int32_t> pair;
	float rangeLow = 0.0f;
	float rangeHigh = 0.0f;
	Transform transform;
	Mood mood = Mood::Calm;
	uint32_t bits = 0;
	const TypeInfo* type = nullptr;
	Span span;
	Leaf leaf;
	Ref<Leaf> nothing;
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Node", 2, Node, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Leaf", 1, Leaf, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Holder", 0, Holder, ISerializable)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.serial.Unmakeable", Unmakeable, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Plain", 0, Plain, Object)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Probe", 3, Probe, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.AllKinds", 4, AllKinds, ISerializable)

// Hand-made binary data.
class Builder
{
public:
	Builder& u8(uint8_t value) { return raw(&value, 1); }
	Builder& u32(uint32_t value) { return raw(&value, 4); }
	Builder& i32(int32_t value) { return raw(&value, 4); }
	Builder& u64(uint64_t value) { return raw(&value, 8); }

	// Text in the string form; ASCII only.
	Builder& text(const std::string& value)
	{
		u32(uint32_t(value.size()));
		return raw(value.data(), value.size());
	}

	// The start of a new object: flag, number and type name.
	Builder& object(uint64_t number, const std::string& type) { return u8(0x00).u64(number).text(type); }

	// The start of a new object of a type named before, by index.
	Builder& object(uint64_t number, uint32_t typeIndex) { return u8(0x00).u64(number).u32(typeIndex | 0x80000000u); }

	Builder& repeat(uint64_t number) { return u8(0xFF).u64(number); }

	Builder& null() { return u8(0x00).u64(0); }

	const Bytes& bytes() const { return m_bytes; }

private:
	Bytes m_bytes;

	Builder& raw(const void* data, size_t size)
	{
		const uint8_t* bytes = static_cast<const uint8_t*>(data);
		m_bytes.insert(m_bytes.end(), bytes, bytes + size);
		return *this;
	}
};

Bytes writeGraph(ISerializable* root)
{
	Bytes bytes;
	Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
	BinarySerializer serializer(stream);
	EXPECT_TRUE(serializer.writeObject(root));
	return bytes;
}

struct ReadResult
{
	Ref<ISerializable> object;
	int32_t bytesLeft;
};

ReadResult readGraph(const Bytes& bytes, size_t size)
{
	Ref<IStream> stream = new MemoryStream(const_cast<uint8_t*>(bytes.data()), int32_t(size), true, false);
	BinarySerializer serializer(stream);
	Ref<ISerializable> object = serializer.readObject();
	return { object, stream->available() };
}

ReadResult readGraph(const Bytes& bytes)
{
	return readGraph(bytes, bytes.size());
}

// Collects the error lines written while it lives.
using ErrorLines = test::LogCapture;

class BinarySerializerTest : public testing::Test
{
protected:
	void TearDown() override
	{
		breakCycles();
		EXPECT_TRUE(liveNodes().empty());
	}
};

}

TEST_F(BinarySerializerTest, NullObjectIsNineBytes)
{
	const Bytes bytes = writeGraph(nullptr);
	EXPECT_EQ(bytes, Bytes(9, 0x00));

	ReadResult read = readGraph(bytes);
	EXPECT_FALSE(read.object);
	EXPECT_EQ(read.bytesLeft, 0);
}

TEST_F(BinarySerializerTest, SingleObjectIsNumberTypeNameVersionMembers)
{
	Ref<Node> node = new Node(7);
	node->label = L"x";

	const Bytes expected = Builder()
		.object(1, "test.serial.Node").i32(2)
		.i32(7).null().u32(0).text("x")
		.bytes();
	EXPECT_EQ(writeGraph(node), expected);

	ReadResult read = readGraph(expected);
	Ref<Node> copy = checkedCast<Node>(read.object);
	ASSERT_TRUE(copy);
	EXPECT_NE(copy.ptr(), node.ptr());
	EXPECT_EQ(copy->value, 7);
	EXPECT_EQ(copy->label, L"x");
	EXPECT_FALSE(copy->next);
	EXPECT_EQ(copy->children.size(), 0u);
	EXPECT_EQ(read.bytesLeft, 0);
}

TEST_F(BinarySerializerTest, SharedObjectIsWrittenOnceThenByNumber)
{
	Ref<Node> root = new Node(1);
	Ref<Node> shared = new Node(2);
	root->next = shared;
	root->children.push_back(shared);

	const Bytes expected = Builder()
		.object(1, "test.serial.Node").i32(2).i32(1)
		.object(2, 0).i32(2).i32(2).null().u32(0).text("")
		.u32(1).repeat(2)
		.text("")
		.bytes();
	EXPECT_EQ(writeGraph(root), expected);

	Ref<Node> copy = checkedCast<Node>(readGraph(expected).object);
	ASSERT_TRUE(copy);
	ASSERT_TRUE(copy->next);
	EXPECT_EQ(copy->next->value, 2);
	ASSERT_EQ(copy->children.size(), 1u);
	EXPECT_EQ(copy->children[0], copy->next.ptr());
}

TEST_F(BinarySerializerTest, TypesAreNamedOnceThenIndexedInOrderOfFirstUse)
{
	Ref<Holder> holder = new Holder();
	Ref<Leaf> leaf1 = new Leaf(), leaf2 = new Leaf();
	leaf1->weight = 10;
	leaf2->weight = 20;
	Ref<Node> node1 = new Node(1), node2 = new Node(2);
	holder->items.push_back(leaf1);
	holder->items.push_back(node1);
	holder->items.push_back(leaf2);
	holder->items.push_back(node2);

	const Bytes expected = Builder()
		.object(1, "test.serial.Holder").i32(0).u32(4)
		.object(2, "test.serial.Leaf").i32(1).i32(10)
		.object(3, "test.serial.Node").i32(2).i32(1).null().u32(0).text("")
		.object(4, 1).i32(1).i32(20)
		.object(5, 2).i32(2).i32(2).null().u32(0).text("")
		.bytes();
	const Bytes bytes = writeGraph(holder);
	EXPECT_EQ(bytes, expected);

	// The index of the Leaf type, 1 with bit 31 set.
	const Bytes leafIndex = { 0x01, 0x00, 0x00, 0x80 };
	EXPECT_NE(std::search(bytes.begin(), bytes.end(), leafIndex.begin(), leafIndex.end()), bytes.end());

	Ref<Holder> copy = checkedCast<Holder>(readGraph(expected).object);
	ASSERT_TRUE(copy);
	ASSERT_EQ(copy->items.size(), 4u);
	EXPECT_EQ(checkedCast<Leaf>(copy->items[0])->weight, 10);
	EXPECT_EQ(checkedCast<Node>(copy->items[1])->value, 1);
	EXPECT_EQ(checkedCast<Leaf>(copy->items[2])->weight, 20);
	EXPECT_EQ(checkedCast<Node>(copy->items[3])->value, 2);
}

TEST_F(BinarySerializerTest, ObjectReferringToItselfReadsBack)
{
	Ref<Node> node = new Node(3);
	node->next = node;
	node->children.push_back(node);

	const Bytes expected = Builder()
		.object(1, "test.serial.Node").i32(2).i32(3)
		.repeat(1)
		.u32(1).repeat(1)
		.text("")
		.bytes();
	EXPECT_EQ(writeGraph(node), expected);

	Ref<Node> copy = checkedCast<Node>(readGraph(expected).object);
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->next.ptr(), copy.ptr());
	ASSERT_EQ(copy->children.size(), 1u);
	EXPECT_EQ(copy->children[0], copy.ptr());
}

TEST_F(BinarySerializerTest, ObjectNumbersNeedNotCountUp)
{
	// Numbered 9, 3, then 2, as another writer might; repeats find them by number.
	const Bytes bytes = Builder()
		.object(9, "test.serial.Holder").i32(0).u32(5)
		.object(3, "test.serial.Leaf").i32(1).i32(30)
		.object(2, 1).i32(1).i32(20)
		.repeat(3).repeat(2).repeat(9)
		.bytes();
	Ref<Holder> holder = checkedCast<Holder>(readGraph(bytes).object);
	ASSERT_TRUE(holder);
	ASSERT_EQ(holder->items.size(), 5u);
	EXPECT_EQ(checkedCast<Leaf>(holder->items[0])->weight, 30);
	EXPECT_EQ(checkedCast<Leaf>(holder->items[1])->weight, 20);
	EXPECT_EQ(holder->items[2], holder->items[0]);
	EXPECT_EQ(holder->items[3], holder->items[1]);
	EXPECT_EQ(holder->items[4], holder.ptr());
	holder->items.clear();
}

TEST_F(BinarySerializerTest, OlderVersionReadsWithTheMembersItHad)
{
	// Version 1 of a node has no label.
	const Bytes version1 = Builder()
		.object(1, "test.serial.Node").i32(1)
		.i32(5).null().u32(0)
		.bytes();
	ReadResult read = readGraph(version1);
	Ref<Node> node = checkedCast<Node>(read.object);
	ASSERT_TRUE(node);
	EXPECT_EQ(node->value, 5);
	EXPECT_EQ(node->label, L"");
	EXPECT_EQ(read.bytesLeft, 0);

	// Each object is read with its own stored version: the inner one is new, the outer one old.
	const Bytes mixed = Builder()
		.object(1, "test.serial.Node").i32(1)
		.i32(1).object(2, 0).i32(2).i32(2).null().u32(0).text("inner").u32(0)
		.bytes();
	read = readGraph(mixed);
	node = checkedCast<Node>(read.object);
	ASSERT_TRUE(node);
	ASSERT_TRUE(node->next);
	EXPECT_EQ(node->next->label, L"inner");
	EXPECT_EQ(node->label, L"");
	EXPECT_EQ(read.bytesLeft, 0);
}

TEST_F(BinarySerializerTest, VersionAndObjectsFollowTheNesting)
{
	Bytes sink;
	Ref<IStream> stream = new DynamicMemoryStream(&sink, false, true);
	BinarySerializer writer(stream);
	EXPECT_EQ(writer.getVersion(), 0);
	EXPECT_EQ(writer.getCurrentObject(), nullptr);
	EXPECT_EQ(writer.getOuterObject(), nullptr);

	// Written with the class's version; read with the versions stored, here 1 and 2.
	Ref<Probe> outer = new Probe();
	outer->inner = new Probe();
	g_observations.clear();
	EXPECT_TRUE(writer.writeObject(outer));
	const Probe* inner = outer->inner;
	EXPECT_EQ(g_observations, (std::vector<Observation>{
		{ outer, 3, outer, outer }, { inner, 3, inner, outer }, { inner, 3, inner, outer }, { outer, 3, outer, outer } }));
	EXPECT_EQ(writer.getVersion(), 0);

	const Bytes stored = Builder()
		.object(1, "test.serial.Probe").i32(1)
		.object(2, 0).i32(2).null()
		.bytes();
	g_observations.clear();
	Ref<Probe> copy = checkedCast<Probe>(readGraph(stored).object);
	ASSERT_TRUE(copy);
	ASSERT_TRUE(copy->inner);
	const Probe* copyInner = copy->inner;
	EXPECT_EQ(g_observations, (std::vector<Observation>{
		{ copy, 1, copy, copy }, { copyInner, 2, copyInner, copy }, { copyInner, 2, copyInner, copy }, { copy, 1, copy, copy } }));
}

TEST_F(BinarySerializerTest, InlineObjectIsVersionThenMembers)
{
	Leaf leaf;
	leaf.weight = 4;
	Bytes bytes;
	{
		Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
		BinarySerializer serializer(stream);
		EXPECT_TRUE(serializer >> InlineObjectMember(L"leaf", leaf));
	}
	EXPECT_EQ(bytes, Builder().i32(1).i32(4).bytes());

	Leaf target;
	Ref<IStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	BinarySerializer serializer(stream);
	EXPECT_TRUE(serializer >> InlineObjectMember(L"leaf", target));
	EXPECT_EQ(target.weight, 4);
}

TEST_F(BinarySerializerTest, EveryMemberKindReadsBackEqual)
{
	Ref<AllKinds> source = new AllKinds();
	source->fill();
	const Bytes bytes = writeGraph(source);

	ReadResult read = readGraph(bytes);
	Ref<AllKinds> copy = checkedCast<AllKinds>(read.object);
	ASSERT_TRUE(copy);
	EXPECT_TRUE(*copy == *source);
	EXPECT_EQ(read.bytesLeft, 0);

	// The same graph written again gives the same bytes.
	EXPECT_EQ(writeGraph(copy), bytes);
}

TEST_F(BinarySerializerTest, DirectionIsFixedByTheStream)
{
	Ref<Leaf> leaf = new Leaf();
	Bytes bytes = writeGraph(leaf);
	const Bytes original = bytes;

	Ref<IStream> readStream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, true);
	BinarySerializer reader(readStream);
	EXPECT_EQ(reader.getDirection(), Direction::Read);
	EXPECT_FALSE(reader.writeObject(leaf));
	EXPECT_EQ(readStream->tell(), 0);
	EXPECT_EQ(bytes, original);

	Bytes sink;
	Ref<IStream> writeStream = new DynamicMemoryStream(&sink, false, true);
	BinarySerializer writer(writeStream);
	EXPECT_EQ(writer.getDirection(), Direction::Write);
	EXPECT_FALSE(writer.readObject());
	EXPECT_TRUE(sink.empty());
}

TEST_F(BinarySerializerTest, SharedAndCyclicGraphReadsBackEqual)
{
	// root -> a -> b -> root; a refers to itself; every node is also a child of root.
	Ref<Node> root = new Node(1), a = new Node(2), b = new Node(3);
	root->next = a;
	a->next = b;
	b->next = root;
	root->children.push_back(a);
	root->children.push_back(b);
	root->children.push_back(root);
	a->children.push_back(a);
	b->label = L"b";
	Ref<AllKinds> kinds = new AllKinds();
	kinds->fill();
	Ref<Holder> holder = new Holder();
	holder->items.push_back(root);
	holder->items.push_back(kinds);
	holder->items.push_back(b);

	const Bytes bytes = writeGraph(holder);
	Ref<Holder> copy = checkedCast<Holder>(readGraph(bytes).object);
	ASSERT_TRUE(copy);
	ASSERT_EQ(copy->items.size(), 3u);
	Node* root2 = checkedCast<Node>(copy->items[0]);
	ASSERT_TRUE(root2);
	Node* a2 = root2->next;
	ASSERT_TRUE(a2);
	Node* b2 = a2->next;
	ASSERT_TRUE(b2);
	EXPECT_EQ(b2->next.ptr(), root2);
	EXPECT_EQ(copy->items[2], b2);
	EXPECT_EQ((std::vector<int32_t>{ root2->value, a2->value, b2->value }), (std::vector<int32_t>{ 1, 2, 3 }));
	EXPECT_EQ(b2->label, L"b");
	ASSERT_EQ(root2->children.size(), 3u);
	EXPECT_EQ(root2->children[0], a2);
	EXPECT_EQ(root2->children[1], b2);
	EXPECT_EQ(root2->children[2], root2);
	ASSERT_EQ(a2->children.size(), 1u);
	EXPECT_EQ(a2->children[0], a2);
	AllKinds* kinds2 = checkedCast<AllKinds>(copy->items[1]);
	ASSERT_TRUE(kinds2);
	EXPECT_TRUE(*kinds2 == *kinds);

	// Written again, the copy gives the same bytes.
	EXPECT_EQ(writeGraph(copy), bytes);
}

TEST_F(BinarySerializerTest, TruncatedAtEveryOffsetFailsCleanly)
{
	Ref<Node> root = new Node(1), a = new Node(2);
	root->next = a;
	a->next = root;
	root->children.push_back(a);
	root->children.push_back(root);
	Ref<AllKinds> kinds = new AllKinds();
	kinds->fill();
	Ref<Holder> holder = new Holder();
	holder->items.push_back(root);
	holder->items.push_back(kinds);
	const Bytes bytes = writeGraph(holder);
	ASSERT_GT(bytes.size(), 300u);

	ErrorLines errors;
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		ReadResult read = readGraph(bytes, size);
		EXPECT_FALSE(read.object) << "cut at " << size;
		breakCycles();
	}
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_TRUE(readGraph(bytes).object);
}

TEST_F(BinarySerializerTest, FullStreamFailsTheWrite)
{
	Ref<AllKinds> kinds = new AllKinds();
	kinds->fill();
	const Bytes bytes = writeGraph(kinds);
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		Bytes buffer(size + 1);
		Ref<IStream> stream = new MemoryStream(buffer.data(), int32_t(size), false, true);
		BinarySerializer serializer(stream);
		EXPECT_FALSE(serializer.writeObject(kinds)) << "room for " << size;
	}
}

TEST_F(BinarySerializerTest, DamagedBytesNeverCrash)
{
	Ref<Node> root = new Node(1), a = new Node(2);
	root->next = a;
	a->children.push_back(root);
	Ref<AllKinds> kinds = new AllKinds();
	kinds->fill();
	Ref<Holder> holder = new Holder();
	holder->items.push_back(root);
	holder->items.push_back(kinds);
	const Bytes bytes = writeGraph(holder);

	// Whatever a damaged byte turns into, the read ends; many damages still read.
	ErrorLines errors;
	for (uint8_t mask : { uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01) })
	{
		for (size_t i = 0; i < bytes.size(); ++i)
		{
			Bytes damaged = bytes;
			damaged[i] ^= mask;
			readGraph(damaged);
			breakCycles();
		}
	}
}

TEST_F(BinarySerializerTest, MalformedObjectsFailWithTheirReason)
{
	struct Case
	{
		const char* what;
		Bytes bytes;
		std::vector<std::wstring> lines;
	};
	const Case cases[] =
	{
		{ "unknown type", Builder().object(1, "test.serial.Missing").i32(0).bytes(),
			{ L"Unable to serialize \"object\"; no such type \"test.serial.Missing\"" } },
		{ "no factory", Builder().object(1, "test.serial.Unmakeable").i32(0).bytes(),
			{ L"Unable to serialize \"object\"; unable to create type \"test.serial.Unmakeable\"" } },
		{ "not serializable", Builder().object(1, "test.serial.Plain").i32(0).bytes(),
			{ L"Unable to serialize \"object\"; type \"test.serial.Plain\" is not of type \"korvane.ISerializable\"" } },
		{ "type index never named", Builder().object(1, 0).i32(0).bytes(),
			{ L"Unable to serialize \"object\"; no type of index 0" } },
		{ "type index past the names", Builder().object(1, "test.serial.Holder").i32(0).u32(1).object(2, 5).i32(0).bytes(),
			{ L"Unable to serialize \"item\"; no type of index 5" } },
		{ "object of another class", Builder().object(1, "test.serial.Node").i32(2).i32(0).object(2, "test.serial.Leaf").i32(1).i32(0).u32(0).text("").bytes(),
			{ L"Unable to serialize \"next\"; type \"test.serial.Leaf\" is not of type \"test.serial.Node\"" } },
		{ "repeat of another class", Builder().object(1, "test.serial.Holder").i32(0).u32(2).object(2, "test.serial.Leaf").i32(1).i32(0)
			.object(3, "test.serial.Node").i32(2).i32(0).repeat(2).u32(0).text("").bytes(),
			{ L"Unable to serialize \"next\"; type \"test.serial.Leaf\" is not of type \"test.serial.Node\"" } },
		{ "repeat of a number never read", Builder().repeat(4).bytes(), {} },
		{ "number given twice", Builder().object(1, "test.serial.Holder").i32(0).u32(2).object(2, "test.serial.Leaf").i32(1).i32(0).object(2, 1).i32(1).i32(0).bytes(), {} },
		{ "number of the object being read", Builder().object(1, "test.serial.Holder").i32(0).u32(1).object(1, "test.serial.Leaf").i32(1).i32(0).bytes(), {} },
		{ "type name longer than the data", Builder().u8(0).u64(1).u32(0x7FFFFFFF).text("x").bytes(), {} },
		{ "children count past the data", Builder().object(1, "test.serial.Node").i32(2).i32(0).null().u32(0xFFFFFFFF).null().bytes(), {} },
		{ "label count past the data", Builder().object(1, "test.serial.Node").i32(2).i32(0).null().u32(0).u32(0xFFFFFFF0).bytes(), {} },
		{ "nothing", Bytes(), {} },
	};
	Unmakeable unmakeable;
	EXPECT_EQ(unmakeable.getTypeInfo().getInstanceFactory(), nullptr);

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		ErrorLines errors;
		EXPECT_FALSE(readGraph(c.bytes).object);
		EXPECT_EQ(errors.lines(), c.lines);
		breakCycles();
	}
}

TEST_F(BinarySerializerTest, NestingIsBoundedInBothDirections)
{
	// A chain within the bound goes both ways.
	const uint32_t depth = Serializer::MaxObjectDepth;
	Ref<Node> head = new Node(0);
	Node* tail = head;
	for (uint32_t i = 1; i < depth; ++i)
	{
		tail->next = new Node(int32_t(i));
		tail = tail->next;
	}
	const Bytes bytes = writeGraph(head);
	Ref<Node> copy = checkedCast<Node>(readGraph(bytes).object);
	ASSERT_TRUE(copy);
	uint32_t length = 0;
	for (Node* node = copy; node; node = node->next)
		++length;
	EXPECT_EQ(length, depth);
	copy = nullptr;

	// One more level fails, writing and reading.
	tail->next = new Node(int32_t(depth));
	{
		ErrorLines errors;
		Bytes sink;
		Ref<IStream> stream = new DynamicMemoryStream(&sink, false, true);
		BinarySerializer serializer(stream);
		EXPECT_FALSE(serializer.writeObject(head));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to serialize \"test.serial.Node\"; objects nested deeper than 1000" });
	}

	Builder deep;
	deep.object(1, "test.serial.Node").i32(2).i32(0);
	for (uint64_t number = 2; number <= depth + 1; ++number)
		deep.object(number, 0).i32(2).i32(0);
	{
		ErrorLines errors;
		EXPECT_FALSE(readGraph(deep.bytes()).object);
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to serialize \"test.serial.Node\"; objects nested deeper than 1000" });
	}
}
