/*
 * Checks three features that build on one another: an Adler-32 sum, a hash of an object graph that
 * equals this sum over the graph's binary form, and a clone that rebuilds copies from the state it
 * took. Small serializable classes supply the graphs, with one part reached by two paths so that
 * sharing is tested as well as values. The helpers get the expected results by a second route: a
 * sum reduced at every byte, a serialization into a byte vector and a recursive comparison.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"

#include <functional>
#include <string>
#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Log/Log.h"
#include "Core/RefArray.h"
#include "Core/Serialization/Adler32.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/DeepClone.h"
#include "Core/Serialization/DeepHash.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"

using namespace korvane;

namespace
{

class DeepPart : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	DeepPart() = default;

	// name_ must not be null, because a std::wstring cannot be built from a null pointer.
	DeepPart(int32_t value_, const wchar_t* name_) : value(value_), name(name_) {}

	// The && chain stops at the first member that fails. The order of the members is the order of
	// their bytes, so moving a line changes the binary form and with it the hash.
	bool serialize(ISerializer& s) override
	{
		return s >> Member<int32_t>(L"value", value)
			&& s >> Member<std::wstring>(L"name", name)
			&& s >> Member<float>(L"weight", weight)
			&& s >> ObjectRefMember<DeepPart>(L"next", next)
			&& s >> RefArrayMember<DeepPart>(L"children", children);
	}

	int32_t value = 0;
	std::wstring name;
	float weight = 0.5f;
	Ref<DeepPart> next;
	RefArray<DeepPart> children;
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.test.DeepPart", 1, DeepPart, ISerializable)

// Serializable, but its record has no instance factory: it can be written, not read.
class DeepUnmakeable : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override { return s >> Member<int32_t>(L"value", value); }

	int32_t value = 3;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.test.DeepUnmakeable", DeepUnmakeable, ISerializable)

class DeepOther : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer&) override { return true; }
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.test.DeepOther", 0, DeepOther, ISerializable)

// Text is held as UTF-16 units: U+1F600 is a surrogate pair.
std::wstring sharedName()
{
	// The two surrogates are added as numbers because a universal character name in a literal may
	// not denote one.
	return std::wstring(L"shared \u00e9") + wchar_t(0xD83D) + wchar_t(0xDE00);
}

// A root with two children that share one grandchild.
Ref<DeepPart> makeGraph()
{
	Ref<DeepPart> root = new DeepPart(1, L"root");
	Ref<DeepPart> shared = new DeepPart(4, sharedName().c_str());
	Ref<DeepPart> left = new DeepPart(2, L"left");
	Ref<DeepPart> right = new DeepPart(3, L"right");
	left->next = shared;
	right->next = shared;
	// Differs from the default 0.5, so a copy that lost its weight and fell back to the default
	// would be noticed.
	right->weight = -1.25f;
	root->children.push_back(left);
	root->children.push_back(right);
	return root;
}

// Same classes and the same values in the same places, shared parts shared alike.
void expectEqualGraphs(DeepPart* a, DeepPart* b)
{
	// The recursion follows next and children without marking what it has visited, so the graphs
	// must have no cycles; a shared part is compared once for each path to it. A failed ASSERT
	// leaves only the current call, not the whole test.
	ASSERT_NE(nullptr, a);
	ASSERT_NE(nullptr, b);
	EXPECT_EQ(a->value, b->value);
	EXPECT_EQ(a->name, b->name);
	EXPECT_EQ(a->weight, b->weight);
	ASSERT_EQ(a->next == nullptr, b->next == nullptr);
	if (a->next)
		expectEqualGraphs(a->next, b->next);
	ASSERT_EQ(a->children.size(), b->children.size());
	for (uint32_t i = 0; i < a->children.size(); ++i)
		expectEqualGraphs(a->children[i], b->children[i]);
}

std::vector<uint8_t> binaryForm(ISerializable* object)
{
	std::vector<uint8_t> bytes;
	DynamicMemoryStream stream(&bytes, false, true);
	EXPECT_TRUE(BinarySerializer(&stream).writeObject(object));
	return bytes;
}

// Adler-32 as its definition gives it, reduced modulo 65521 at every step.
uint32_t referenceAdler32(const std::vector<uint8_t>& bytes)
{
	// Starting from a = 1 and b = 0, no input at all gives 1. For "abc", a runs 98, 196, 295 and b
	// runs 98, 294, 589, which is 0x024D in the high half and 0x0127 in the low half.
	uint32_t a = 1, b = 0;
	for (uint8_t v : bytes)
	{
		a = (a + v) % 65521;
		b = (b + a) % 65521;
	}
	return (b << 16) | a;
}

uint32_t checksum(const std::vector<uint8_t>& bytes)
{
	Adler32 adler;
	adler.feed(bytes.data(), int32_t(bytes.size()));
	return adler.get();
}

std::vector<uint8_t> noise(size_t size, uint32_t seed)
{
	std::vector<uint8_t> out(size);
	uint32_t x = seed;
	for (uint8_t& v : out)
	{
		// The product wraps modulo 2^32, which is well defined for unsigned values. The top byte
		// is taken because the low bits of such a generator repeat after short periods.
		x = x * 1664525u + 1013904223u;
		v = uint8_t(x >> 24);
	}
	return out;
}

// The error lines written while it is alive.
using ErrorLines = test::LogCapture;

}

TEST(DeepTest, Adler32OfKnownInputs)
{
	Adler32 empty;
	EXPECT_EQ(1u, empty.get());

	Adler32 abc;
	abc.feed("abc", 3);
	EXPECT_EQ(0x024D0127u, abc.get());

	Adler32 wikipedia;
	wikipedia.feed("Wikipedia", 9);
	EXPECT_EQ(0x11E60398u, wikipedia.get());
}

TEST(DeepTest, Adler32MatchesTheDefinitionWhereTheSumsEndReduced)
{
	struct Case
	{
		size_t size;
		bool sameAsDefinition;
	};
	// The sums are folded every 5550 bytes and once at the end. Shortly after a fold both end
	// below 65521 and the value is the definition's; just before one, b has grown far past
	// 65521, one fold does not bring it below, and only the low half (a) still agrees.
	const Case cases[] = {
		{ 1, true },
		{ 100, true },
		{ 5551, true },
		{ 11101, true },
		{ 100000, true },
		{ 5549, false },
		{ 5550, false },
		{ 11100, false },
		{ 1000000, false },
	};
	for (const Case& c : cases)
	{
		// Seeding with the size gives each case the same bytes on every run. The expected column
		// holds for these bytes, so a change to the generator can make a row wrong.
		const std::vector<uint8_t> bytes = noise(c.size, uint32_t(c.size));
		const uint32_t value = checksum(bytes);
		const uint32_t reference = referenceAdler32(bytes);
		EXPECT_EQ(reference & 0xFFFF, value & 0xFFFF) << c.size;
		if (c.sameAsDefinition)
		{
			EXPECT_EQ(reference, value) << c.size;
		}
		else
		{
			EXPECT_NE(reference, value) << c.size;
		}
	}
}

TEST(DeepTest, Adler32SumsAreNotFullyReduced)
{
	// 1 + 256 × 255 + 249 = 65530: the definition gives 9, the fold leaves 65530.
	std::vector<uint8_t> bytes(256, 0xFF);
	bytes.push_back(249);
	EXPECT_EQ(0xFFFAu, checksum(bytes) & 0xFFFF);
	EXPECT_EQ(9u, referenceAdler32(bytes) & 0xFFFF);
}

TEST(DeepTest, Adler32DoesNotDependOnHowBytesArrive)
{
	const std::vector<uint8_t> bytes = noise(20000, 5);
	Adler32 pieces;
	size_t done = 0;
	// The steps run 1, 4, 13, 40, 121 and so on, and stay between 1 and 4093. The added 1 keeps a
	// step from being zero, which would stall the loop.
	for (size_t step = 1; done < bytes.size(); step = step * 3 % 4093 + 1)
	{
		const size_t n = std::min(step, bytes.size() - done);
		pieces.feed(bytes.data() + done, int32_t(n));
		done += n;
	}
	EXPECT_EQ(checksum(bytes), pieces.get());

	// Asking for the value does not end the checksum.
	Adler32 halves;
	halves.feed(bytes.data(), 10000);
	halves.get();
	halves.feed(bytes.data() + 10000, 10000);
	EXPECT_EQ(checksum(bytes), halves.get());
}

TEST(DeepTest, HashOfNullIsZero)
{
	// Zero sets null apart from a sum over no bytes, which is 1.
	EXPECT_EQ(0u, DeepHash(nullptr).get());
}

TEST(DeepTest, HashIsTheChecksumOfTheBinaryForm)
{
	Ref<DeepPart> graph = makeGraph();
	EXPECT_EQ(checksum(binaryForm(graph)), DeepHash(graph).get());

	Ref<DeepPart> single = new DeepPart(7, L"");
	EXPECT_EQ(checksum(binaryForm(single)), DeepHash(single).get());
}

TEST(DeepTest, EqualGraphsHashEqual)
{
	Ref<DeepPart> a = makeGraph();
	Ref<DeepPart> b = makeGraph();
	// Two separate objects are needed here: hashing one object twice would not show that equal
	// content is enough.
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_TRUE(DeepHash(a) == DeepHash(b));
	EXPECT_FALSE(DeepHash(a) != DeepHash(b));
}

TEST(DeepTest, ChangedGraphsHashDifferently)
{
	// Each change is applied to a fresh graph. 0.5000001f is a float distinct from 0.5f, so even a
	// difference of about 1e-7 must reach the hash. Replacing the second child's next leaves all
	// values equal and only ends the sharing, and the last change only swaps the order of the
	// children.
	const std::function<void(DeepPart&)> changes[] = {
		[](DeepPart& g) { g.value = 2; },
		[](DeepPart& g) { g.name = L"Root"; },
		[](DeepPart& g) { g.weight = 0.5000001f; },
		[](DeepPart& g) { g.children[0]->next->value = 5; },
		[](DeepPart& g) { g.children.push_back(new DeepPart()); },
		[](DeepPart& g) { g.children[1]->next = new DeepPart(4, sharedName().c_str()); },    // no longer shared
		[](DeepPart& g) {
			// These references keep both children alive while clear() drops those held by the
			// array.
			Ref<DeepPart> first = g.children[0];
			Ref<DeepPart> second = g.children[1];
			g.children.clear();
			g.children.push_back(second);
			g.children.push_back(first);
		},
	};
	const DeepHash original(makeGraph());
	int index = 0;
	for (const auto& change : changes)
	{
		Ref<DeepPart> graph = makeGraph();
		change(*graph);
		EXPECT_NE(original.get(), DeepHash(graph).get()) << "change " << index++;
	}
}

TEST(DeepTest, HashIsTakenOnce)
{
	Ref<DeepPart> graph = makeGraph();
	const DeepHash before(graph);
	const uint32_t value = before.get();
	// The change comes after the first get(), so a hash computed anew on each call would differ
	// below. The last check confirms that this change does alter the hash of the graph.
	graph->value = 99;
	EXPECT_EQ(value, before.get());
	EXPECT_NE(value, DeepHash(graph).get());
}

TEST(DeepTest, CloneGivesEqualIndependentGraphs)
{
	Ref<DeepPart> source = makeGraph();
	Ref<DeepClone> clone = new DeepClone(source);

	Ref<DeepPart> first = clone->create<DeepPart>();
	// The second copy comes from the same clone, which shows that creating an object does not use
	// up the stored state.
	Ref<DeepPart> second = clone->create<DeepPart>();
	ASSERT_NE(nullptr, first.ptr());
	ASSERT_NE(nullptr, second.ptr());
	EXPECT_NE(source.ptr(), first.ptr());
	EXPECT_NE(first.ptr(), second.ptr());
	expectEqualGraphs(source, first);
	expectEqualGraphs(source, second);
	EXPECT_EQ(DeepHash(source), DeepHash(first));

	// Nothing is shared with the source or between copies, but sharing inside a copy is kept.
	for (DeepPart* copy : { first.ptr(), second.ptr() })
	{
		EXPECT_NE(source->children[0], copy->children[0]);
		EXPECT_NE(source->children[0]->next, copy->children[0]->next);
		EXPECT_EQ(copy->children[0]->next, copy->children[1]->next);
	}
	EXPECT_NE(first->children[0]->next, second->children[0]->next);

	// Only the first copy is written to. The second one is then read through its other child,
	// which leads to the same shared part, so both paths are covered.
	first->children[0]->next->name = L"changed";
	first->value = 42;
	EXPECT_EQ(sharedName(), source->children[0]->next->name);
	EXPECT_EQ(sharedName(), second->children[1]->next->name);
	EXPECT_EQ(1, source->value);
}

TEST(DeepTest, CloneKeepsTheGraphAsItWas)
{
	Ref<DeepPart> source = makeGraph();
	DeepClone clone(source);
	const DeepHash original(source);
	// The source is emptied before create() runs, so the copy can only be right if the constructor
	// took the whole state. The hash also has to be taken before this point.
	source->children.clear();
	source->name = L"emptied";

	Ref<DeepPart> copy = clone.create<DeepPart>();
	ASSERT_NE(nullptr, copy.ptr());
	EXPECT_EQ(L"root", copy->name);
	EXPECT_EQ(2u, copy->children.size());
	EXPECT_EQ(original, DeepHash(copy));
}

TEST(DeepTest, CloneOfALargeGraph)
{
	// Far beyond the 4096 bytes reserved up front.
	Ref<DeepPart> source = new DeepPart(0, L"many");
	for (int32_t i = 0; i < 5000; ++i)
	{
		Ref<DeepPart> child = new DeepPart(i, L"child");
		// Multiples of 0.25 up to 4999 × 0.25 = 1249.75 are exact in a float, so the comparison by
		// equality holds. The differing values also expose a lost or reordered child.
		child->weight = float(i) * 0.25f;
		source->children.push_back(child);
	}
	DeepClone clone(source);
	Ref<DeepPart> copy = clone.create<DeepPart>();
	ASSERT_NE(nullptr, copy.ptr());
	expectEqualGraphs(source, copy);
	EXPECT_EQ(DeepHash(source), DeepHash(copy));
}

TEST(DeepTest, CloneAsAnotherTypeIsEmpty)
{
	DeepClone clone(makeGraph());
	// The root is a DeepPart: asking for an unrelated class gives an empty reference, while asking
	// for its base class gives the object.
	EXPECT_EQ(nullptr, clone.create<DeepOther>().ptr());
	EXPECT_NE(nullptr, clone.create<ISerializable>().ptr());

	// This class serializes no members, yet its clone still has to give an object and not an empty
	// reference.
	DeepClone other(Ref<DeepOther>(new DeepOther()));
	EXPECT_NE(nullptr, other.create<DeepOther>().ptr());
	EXPECT_EQ(nullptr, other.create<DeepPart>().ptr());
}

TEST(DeepTest, CloneOfNothingIsEmpty)
{
	DeepClone clone(nullptr);
	EXPECT_EQ(nullptr, clone.create().ptr());
}

TEST(DeepTest, CloneOfAnUnmakeableClassIsEmptyAndLogged)
{
	Ref<DeepUnmakeable> source = new DeepUnmakeable();
	DeepClone clone(source);

	std::vector<std::wstring> lines;
	Ref<ISerializable> copy;
	{
		// The capture covers create() alone, so the line counted below comes from reading back and
		// not from the constructor. The lines are copied out before the capture ends with the
		// block.
		ErrorLines errors;
		copy = clone.create();
		lines = errors.lines();
	}

	EXPECT_EQ(nullptr, copy.ptr());
	ASSERT_EQ(1u, lines.size());
	// A find result of 0 means that the line begins with this text.
	EXPECT_EQ(0u, lines[0].find(L"Unable to serialize")) << std::string(lines[0].begin(), lines[0].end());
	EXPECT_NE(std::wstring::npos, lines[0].find(L"korvane.test.DeepUnmakeable"));

	// The hash does not need to read anything back.
	EXPECT_EQ(checksum(binaryForm(source)), DeepHash(source).get());
}
