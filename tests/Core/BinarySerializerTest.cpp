/*
 * Fixes the byte layout that BinarySerializer writes and checks how it reads good, old, cut and
 * damaged data. Builder puts the expected or malformed bytes together by hand, writeGraph and
 * readGraph run a serializer over memory streams, and ErrorLines collects what is logged. An
 * object is a flag, a number, a type, a version and its members; a later mention is only a flag
 * and the number. Tests on several reads compare object identity as well as values, since sharing
 * and cycles must survive. Graphs with cycles have to be taken apart after each test, which the
 * fixture does.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/SerializableObjects.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Log/Log.h"
#include "Core/RefArray.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"

using namespace korvane;
using namespace korvane::test;

namespace korvane::test
{

// The number is the class version, written after the type and given back by getVersion while
// reading. Unmakeable has no factory and Plain derives from Object instead of ISerializable, so
// data that names either one must be refused.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Node", 2, Node, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Leaf", 1, Leaf, ISerializable)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.serial.Unmakeable", Unmakeable, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Plain", 0, Plain, Object)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.AllKinds", 4, AllKinds, ISerializable)

}

namespace
{

using Bytes = std::vector<uint8_t>;

// An array that takes any serializable class, so one graph can mix types.
class Holder : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override { return s >> RefArrayMember<ISerializable>(L"items", items); }

	RefArray<ISerializable> items;
};

// Holds a reference whose class is not serializable, which data must not fill.
class PlainHolder : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override { return s >> ObjectRefMember<Plain>(L"plain", plain); }

	Ref<Plain> plain;
};

// What a serializer reports while an object is being serialized.
struct Observation
{
	// The object whose serialize is running; the other fields are the serializer's answers at that
	// moment.
	const ISerializable* self;
	int32_t version;
	const ISerializable* current;
	const ISerializable* outer;

	// Pointers compare by identity, so whole sequences of observations can be checked in one
	// expectation.
	bool operator==(const Observation&) const = default;
};

// Filled by each Probe while it is serialized, so a test has to clear it before the run it wants
// to see.
std::vector<Observation> g_observations;

class Probe : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override
	{
		// Observing before and after the inner object shows that the serializer returns to this
		// object's version and nesting once the inner one is done.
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

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Holder", 0, Holder, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.PlainHolder", 0, PlainHolder, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.serial.Probe", 3, Probe, ISerializable)

// Hand-made binary data.
class Builder
{
public:
	Builder& u8(uint8_t value) { return raw(&value, 1); }
	// Numbers are copied in the machine's own byte order. The bytes spelled out in the tests below
	// have the lowest byte first.
	Builder& u32(uint32_t value) { return raw(&value, 4); }
	Builder& i32(int32_t value) { return raw(&value, 4); }
	Builder& u64(uint64_t value) { return raw(&value, 8); }

	// Text in the string form; ASCII only.
	Builder& text(const std::string& value)
	{
		// A count of bytes, then the bytes without a terminator: "x" becomes 1, 0, 0, 0, 'x'.
		u32(uint32_t(value.size()));
		return raw(value.data(), value.size());
	}

	// The start of a new object: flag, number and type name.
	Builder& object(uint64_t number, const std::string& type) { return u8(0x00).u64(number).text(type); }

	// The start of a new object of a type named before, by index.
	Builder& object(uint64_t number, uint32_t typeIndex) { return u8(0x00).u64(number).u32(typeIndex | 0x80000000u); }

	// Names an object that appeared earlier in the data; no type, version or members follow.
	Builder& repeat(uint64_t number) { return u8(0xFF).u64(number); }

	// Has the flag of a new object, but number 0, after which nothing follows.
	Builder& null() { return u8(0x00).u64(0); }

	const Bytes& bytes() const { return m_bytes; }

private:
	Bytes m_bytes;

	// Returns the builder so that calls can be chained in the order the bytes appear.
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
	// A failed write marks the test as failed, and the bytes written so far are still returned.
	EXPECT_TRUE(serializer.writeObject(root));
	return bytes;
}

// What a read gave and how much it left. A bytesLeft of 0 shows that the reader consumed the data
// exactly.
struct ReadResult
{
	Ref<ISerializable> object;
	int32_t bytesLeft;
};

ReadResult readGraph(const Bytes& bytes, size_t size)
{
	// The stream takes a pointer to writable bytes, but it is opened for reading only. A size
	// below the vector's own makes the data end early.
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
using ErrorLines = LogCapture;

class BinarySerializerTest : public testing::Test
{
protected:
	void TearDown() override
	{
		// Nodes that refer to each other in a ring keep one another alive through their
		// references. The rings are cut first; a node still alive after that is held by something
		// else.
		Node::breakCycles();
		EXPECT_TRUE(Node::alive().empty());
	}
};

TEST_F(BinarySerializerTest, NullObjectIsNineBytes)
{
	const Bytes bytes = writeGraph(nullptr);
	// One flag byte and the eight bytes of number 0.
	EXPECT_EQ(bytes, Bytes(9, 0x00));

	ReadResult read = readGraph(bytes);
	EXPECT_FALSE(read.object);
	EXPECT_EQ(read.bytesLeft, 0);
}

TEST_F(BinarySerializerTest, SingleObjectIsNumberTypeNameVersionMembers)
{
	Ref<Node> node = new Node(7);
	node->label = L"x";

	// After the version come the members in the order Node serializes them: value, next, the count
	// of children and the label.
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

	// The shared node is written in full where it is met first, under next, and gets number 2. In
	// the children only that number remains. Its type is index 0, because the root has already
	// named the class.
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
	// The same object, not an equal one.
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

	// Indexes count types in the order they were named: Holder is 0, Leaf 1 and Node 2. The second
	// leaf and the second node therefore carry 1 and 2 in place of a name.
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
	// Checks the encoding of the index against literal bytes, independently of Builder.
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

	// The node has its number before its members are written, so they can refer to it. A reader
	// likewise has to register the object before it reads the members, or repeat 1 would find
	// nothing.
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
	// The holder contains itself, and the fixture only takes nodes apart. Clearing the array drops
	// that reference so the holder can be freed.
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
	// Nothing is left over and nothing was missing, so the reader did not look for a label.
	EXPECT_EQ(read.bytesLeft, 0);

	// Each object is read with its own stored version: the inner one is new, the outer one old.
	const Bytes mixed = Builder()
		.object(1, "test.serial.Node").i32(1)
		.i32(1).object(2, 0).i32(2).i32(2).null().u32(0).text("inner").u32(0)
		.bytes();
	// After the inner label only the outer node's count of children remains. If the inner version
	// 2 stayed in force, the outer node would look for a label as well and run out of data.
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
	// Outside an object the version is 0 and there is neither a current nor an outer object.
	EXPECT_EQ(writer.getVersion(), 0);
	EXPECT_EQ(writer.getCurrentObject(), nullptr);
	EXPECT_EQ(writer.getOuterObject(), nullptr);

	// Written with the class's version; read with the versions stored, here 1 and 2.
	Ref<Probe> outer = new Probe();
	outer->inner = new Probe();
	g_observations.clear();
	EXPECT_TRUE(writer.writeObject(outer));
	const Probe* inner = outer->inner;
	// The top object counts as its own outer object. The inner probe sees the top one as outer,
	// and the last entry shows that everything is back as it was.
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
	// An inline object has no flag, number or type name, as its class is fixed by the member. Here
	// that makes eight bytes: version 1 and weight 4.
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
	// The wide text includes a surrogate pair and the narrow one a byte that does not occur in
	// UTF-8. Both have to come back unchanged.
	source->wide = std::wstring{ L'W', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0xD83D), wchar_t(0xDE00) };
	source->narrow = "n\xFF";
	const Bytes bytes = writeGraph(source);

	ReadResult read = readGraph(bytes);
	Ref<AllKinds> copy = checkedCast<AllKinds>(read.object);
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->differences(*source), std::vector<std::wstring>());
	EXPECT_TRUE(copy->guid.isValid());
	EXPECT_EQ(read.bytesLeft, 0);

	// The same graph written again gives the same bytes.
	EXPECT_EQ(writeGraph(copy), bytes);

	// The binary form keeps that a GUID is not valid.
	Ref<AllKinds> blank = new AllKinds();
	blank->type = &Leaf::getClassTypeInfo();
	ASSERT_FALSE(blank->guid.isValid());
	Ref<AllKinds> blankCopy = checkedCast<AllKinds>(readGraph(writeGraph(blank)).object);
	ASSERT_TRUE(blankCopy);
	EXPECT_FALSE(blankCopy->guid.isValid());
	EXPECT_EQ(blankCopy->differences(*blank), std::vector<std::wstring>());
}

TEST_F(BinarySerializerTest, WideElementAboveFfffIsWrittenAsItsSurrogatePair)
{
	Ref<Node> node = new Node(1);
	// 0x1F600 - 0x10000 is 0xF600. Its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200,
	// give 0xDE00.
	node->label = std::wstring{ L'a', wchar_t(0x1F600), L'b' };
	const Bytes bytes = writeGraph(node);

	// The string: byte count 8, then a, the pair as two three-byte units, b.
	const Bytes text = { 8, 0, 0, 0, 'a', 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, 'b' };
	EXPECT_NE(std::search(bytes.begin(), bytes.end(), text.begin(), text.end()), bytes.end());

	Ref<Node> copy = checkedCast<Node>(readGraph(bytes).object);
	ASSERT_TRUE(copy);
	// The pair is not joined again, so the label comes back with four elements instead of three.
	EXPECT_EQ(copy->label, (std::wstring{ L'a', wchar_t(0xD83D), wchar_t(0xDE00), L'b' }));
}

TEST_F(BinarySerializerTest, StreamStandsJustAfterTheObjectRead)
{
	Ref<AllKinds> kinds = new AllKinds();
	kinds->fill();
	Ref<Holder> holder = new Holder();
	// A node like these takes 38 bytes once its type has been named, so 300 of them are enough to
	// pass the 8192 bytes asserted below.
	for (int i = 0; i < 300; ++i)
		holder->items.push_back(new Node(i));
	holder->items.push_back(kinds);
	Bytes bytes = writeGraph(holder);
	const size_t objectSize = bytes.size();
	ASSERT_GT(objectSize, 8192u);
	// A second object follows the first; each read leaves the stream at the next one.
	const Bytes second = writeGraph(kinds);
	bytes.insert(bytes.end(), second.begin(), second.end());

	Ref<IStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	BinarySerializer first(stream);
	ASSERT_TRUE(checkedCast<Holder>(first.readObject()));
	// Bytes that the reader took ahead of the object's end must have been given back to the
	// stream.
	EXPECT_EQ(stream->tell(), int32_t(objectSize));
	// The second graph was written by its own serializer, so its object numbers and type indexes
	// start over. It needs a fresh reader as well.
	BinarySerializer next(stream);
	Ref<AllKinds> copy = checkedCast<AllKinds>(next.readObject());
	ASSERT_TRUE(copy);
	EXPECT_EQ(copy->differences(*kinds), std::vector<std::wstring>());
	EXPECT_EQ(stream->available(), 0);
}

TEST_F(BinarySerializerTest, AStreamThatCannotGoBackFailsTheRead)
{
	// Seekable, but every seek backwards fails, or lands somewhere else.
	class StubbornStream : public MemoryStream
	{
	public:
		StubbornStream(uint8_t* block, int32_t size, int32_t answer) : MemoryStream(block, size, true, false), m_answer(answer) {}

		int32_t seek(SeekOriginType origin, int32_t offset) override
		{
			// Only relative moves backwards are caught. A negative answer is returned as a failed
			// seek; any other value moves the stream to that absolute position.
			if (origin == SeekCurrent && offset < 0)
				return m_answer < 0 ? m_answer : MemoryStream::seek(SeekSet, m_answer);
			return MemoryStream::seek(origin, offset);
		}

	private:
		int32_t m_answer;
	};

	Ref<Node> node = new Node(7);
	Bytes bytes = writeGraph(node);
	const Bytes second = writeGraph(node);
	bytes.insert(bytes.end(), second.begin(), second.end());

	// The first object's read takes the second one's bytes ahead and must give them back.
	for (int32_t answer : { -1, 0 })
	{
		SCOPED_TRACE(answer);
		Ref<IStream> stream = new StubbornStream(bytes.data(), int32_t(bytes.size()), answer);
		// The first object is complete in the data, yet the read must fail: the stream could not
		// be placed just behind it, and the next reader would start in the wrong place.
		EXPECT_FALSE(BinarySerializer(stream).readObject());
		Node::breakCycles();
	}
}

TEST_F(BinarySerializerTest, DirectionIsFixedByTheStream)
{
	Ref<Leaf> leaf = new Leaf();
	Bytes bytes = writeGraph(leaf);
	const Bytes original = bytes;

	// This stream can be both read and written, and the serializer settles on reading. A write is
	// then refused without moving the stream or changing its bytes.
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
	// Reading through a writing serializer fails and leaves nothing in the sink.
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

	// Because next is serialized before the children, the numbers are holder 1, root 2, a 3 and b
	// 4, all given while going down the chain. The children of root and the holder's third item
	// are then plain repeats.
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
	// Reached through the holder and through the chain, it must be one object.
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
	EXPECT_EQ(kinds2->differences(*kinds), std::vector<std::wstring>());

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

	// A cut before the outermost object's type and version are known is named here: flag (1),
	// number (8), name length (4), "test.serial.Holder" (18) and version (4) make 35 bytes.
	// Later cuts fail the member being read and are left to its object's reader.
	const size_t header = 1 + 8 + 4 + 18 + 4;
	const std::wstring cutLine = L"Unable to serialize \"object\"; the data ends before its type and version";
	ErrorLines errors;
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		const size_t linesBefore = errors.lines().size();
		ReadResult read = readGraph(bytes, size);
		EXPECT_FALSE(read.object) << "cut at " << size;
		std::vector<std::wstring> lines = errors.lines();
		// The capture gathers lines over all cuts, so those from earlier cuts are removed before
		// comparing.
		lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(linesBefore));
		if (size < header)
			EXPECT_EQ(lines, std::vector<std::wstring>{ cutLine }) << "cut at " << size;
		else
			EXPECT_TRUE(lines.empty()) << "cut at " << size;
		// A cut may leave part of the ring between the two nodes behind, so it is taken apart
		// before the next one.
		Node::breakCycles();
	}
	// The uncut data does read, so the failures above come from the cuts alone.
	EXPECT_TRUE(readGraph(bytes).object);
}

TEST_F(BinarySerializerTest, FullStreamFailsTheWrite)
{
	Ref<AllKinds> kinds = new AllKinds();
	kinds->fill();
	const Bytes bytes = writeGraph(kinds);
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		// One byte more than the stream may use, so that the vector has storage even when the size
		// is 0.
		Bytes buffer(size + 1);
		Ref<IStream> stream = new MemoryStream(buffer.data(), int32_t(size), false, true);
		BinarySerializer serializer(stream);
		// The room runs from nothing to one byte too few, and a write that does not fit whole must
		// report failure.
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

	// Whatever a damaged byte turns into, the read ends. Damage to a value still reads; damage
	// to a type name or an object number fails with its error line.
	ErrorLines errors;
	size_t succeeded = 0;
	size_t failedWithLine = 0;
	// Inverts the whole byte, its top bit or its lowest bit, at each position in turn.
	for (uint8_t mask : { uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01) })
	{
		for (size_t i = 0; i < bytes.size(); ++i)
		{
			Bytes damaged = bytes;
			damaged[i] ^= mask;
			const size_t linesBefore = errors.lines().size();
			// There are three outcomes: an object, a failure with a line, and a failure without
			// one, which is not counted. The exact numbers depend on the data, so only the first
			// two are required to occur at all.
			if (readGraph(damaged).object)
				++succeeded;
			else if (errors.lines().size() > linesBefore)
				++failedWithLine;
			Node::breakCycles();
		}
	}
	EXPECT_GT(succeeded, 0u);
	EXPECT_GT(failedWithLine, 0u);
}

TEST_F(BinarySerializerTest, MalformedObjectsFailWithTheirReason)
{
	struct Case
	{
		const char* what;
		Bytes bytes;
		// The exact lines the read must log. An empty list means that it fails without a line.
		std::vector<std::wstring> lines;
	};
	// The quoted name in a line is the member being read: "object" for the outermost one, "item"
	// for an array element, otherwise the member's own name. A name length of 0x7FFFFFFF has bit
	// 31 clear, so it counts as a length and not as a type index. Bad object numbers, counts that
	// exceed the data and a cut inside an inner object's header fail without a line.
	const Case cases[] =
	{
		{ "unknown type", Builder().object(1, "test.serial.Missing").i32(0).bytes(),
			{ L"Unable to serialize \"object\"; no such type \"test.serial.Missing\"" } },
		{ "no factory", Builder().object(1, "test.serial.Unmakeable").i32(0).bytes(),
			{ L"Unable to serialize \"object\"; unable to create type \"test.serial.Unmakeable\"" } },
		{ "not serializable", Builder().object(1, "test.serial.Plain").i32(0).bytes(),
			{ L"Unable to serialize \"object\"; type \"test.serial.Plain\" is not of type \"korvane.ISerializable\"" } },
		{ "not serializable though the member's class", Builder().object(1, "test.serial.PlainHolder").i32(0).object(2, "test.serial.Plain").i32(0).bytes(),
			{ L"Unable to serialize \"plain\"; type \"test.serial.Plain\" is not of type \"korvane.ISerializable\"" } },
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
		{ "type name longer than the data", Builder().u8(0).u64(1).u32(0x7FFFFFFF).text("x").bytes(),
			{ L"Unable to serialize \"object\"; the data ends before its type and version" } },
		{ "no version", Builder().object(1, "test.serial.Holder").bytes(),
			{ L"Unable to serialize \"object\"; the data ends before its type and version" } },
		{ "cut inside an inner object's header", Builder().object(1, "test.serial.Node").i32(2).i32(0).u8(0).u64(2).bytes(), {} },
		{ "children count past the data", Builder().object(1, "test.serial.Node").i32(2).i32(0).null().u32(0xFFFFFFFF).null().bytes(), {} },
		{ "label count past the data", Builder().object(1, "test.serial.Node").i32(2).i32(0).null().u32(0).u32(0xFFFFFFF0).bytes(), {} },
		{ "nothing", Bytes(), { L"Unable to serialize \"object\"; the data ends before its type and version" } },
	};
	Unmakeable unmakeable;
	// Makes sure that the "no factory" case really names a class without one.
	EXPECT_EQ(unmakeable.getTypeInfo().getInstanceFactory(), nullptr);

	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// A new capture for each case, so the lines compared belong to it alone.
		ErrorLines errors;
		EXPECT_FALSE(readGraph(c.bytes).object);
		EXPECT_EQ(errors.lines(), c.lines);
		Node::breakCycles();
	}
}

TEST_F(BinarySerializerTest, AnAllowedRootTypeRefusesOthersBeforeMakingThem)
{
	const Bytes node = writeGraph(Ref<Node>(new Node(3)));
	const Bytes leaf = writeGraph(Ref<Leaf>(new Leaf()));

	{
		Ref<IStream> stream = new MemoryStream(const_cast<uint8_t*>(node.data()), int32_t(node.size()), true, false);
		// The type given here limits the class of the outermost object.
		Ref<Node> read = checkedCast<Node>(BinarySerializer(stream).readObject(Node::getClassTypeInfo()));
		ASSERT_TRUE(read);
		EXPECT_EQ(read->value, 3);
		// A base type allows what derives from it.
		Ref<IStream> again = new MemoryStream(const_cast<uint8_t*>(node.data()), int32_t(node.size()), true, false);
		EXPECT_TRUE(BinarySerializer(again).readObject(ISerializable::getClassTypeInfo()));
	}
	Node::breakCycles();

	ErrorLines errors;
	const size_t nodesBefore = Node::alive().size();
	Ref<IStream> stream = new MemoryStream(const_cast<uint8_t*>(leaf.data()), int32_t(leaf.size()), true, false);
	EXPECT_FALSE(BinarySerializer(stream).readObject(Node::getClassTypeInfo()));
	// The same line that a member gets when the data holds an object of another class.
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to serialize \"object\"; type \"test.serial.Leaf\" is not of type \"test.serial.Node\"" });
	EXPECT_EQ(Node::alive().size(), nodesBefore);
}

TEST_F(BinarySerializerTest, AQuietReaderKeepsItsErrorLines)
{
	const Bytes bytes = Builder().object(1, "test.serial.Missing").i32(0).bytes();
	ErrorLines errors;
	Ref<IStream> stream = new MemoryStream(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), true, false);
	BinarySerializer serializer(stream);
	// While the reader is quiet, its error lines are collected in getKeptErrors, each ended by a
	// carriage return and a newline, instead of going to the log.
	serializer.setQuiet(true);
	EXPECT_FALSE(serializer.readObject());
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_EQ(serializer.getKeptErrors(), L"Unable to serialize \"object\"; no such type \"test.serial.Missing\"\r\n");

	// Loud again, the next failure is written.
	serializer.setQuiet(false);
	EXPECT_FALSE(serializer.readObject());
	EXPECT_EQ(errors.lines().size(), 1u);
}

TEST_F(BinarySerializerTest, NestingIsBoundedInBothDirections)
{
	// A chain within the bound goes both ways.
	const uint32_t depth = Serializer::MaxObjectDepth;
	Ref<Node> head = new Node(0);
	Node* tail = head;
	// Together with the head this makes exactly MaxObjectDepth nodes, each nested inside the one
	// before through next.
	for (uint32_t i = 1; i < depth; ++i)
	{
		tail->next = new Node(int32_t(i));
		// A plain pointer is enough, since each node is held by the next member of the node before
		// it, and the first by head.
		tail = tail->next;
	}
	const Bytes bytes = writeGraph(head);
	Ref<Node> copy = checkedCast<Node>(readGraph(bytes).object);
	ASSERT_TRUE(copy);
	uint32_t length = 0;
	for (Node* node = copy; node; node = node->next)
		++length;
	// Counting the nodes shows that the chain came back whole, down to the last permitted level.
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
		// This line names the class of the object that goes too deep, not the member that refers
		// to it.
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to serialize \"test.serial.Node\"; objects nested deeper than 1000" });
	}

	Builder deep;
	deep.object(1, "test.serial.Node").i32(2).i32(0);
	// Numbers 2 to depth + 1 below object 1 give one level too many. Each object stops after its
	// value, where its next begins, so the data has no endings for them. The line expected below
	// shows that the depth stopped the read, as running out of data inside a member logs nothing.
	for (uint64_t number = 2; number <= depth + 1; ++number)
		deep.object(number, 0).i32(2).i32(0);
	{
		ErrorLines errors;
		EXPECT_FALSE(readGraph(deep.bytes()).object);
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to serialize \"test.serial.Node\"; objects nested deeper than 1000" });
	}
}

}
