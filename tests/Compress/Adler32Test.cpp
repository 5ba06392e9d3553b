/*
 * Feeds the same bytes to the engine's checksum and to zlib's adler32 and expects equal results. A
 * second test writes a small object graph with BinarySerializer and expects DeepHash of its root
 * to equal zlib's checksum of those bytes. HashedItem supplies that graph: a root with three items
 * in its array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/RefArray.h"
#include "Core/Serialization/Adler32.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/DeepHash.h"
#include "Core/Serialization/RefArrayMember.h"

// The deep hash's checksum set beside zlib's Adler-32, which this test executable links.

using namespace korvane;

namespace
{

class HashedItem : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& s) override
	{
		return s >> Member<int32_t>(L"count", count)
			&& s >> Member<std::wstring>(L"label", label)
			&& s >> RefArrayMember<HashedItem>(L"items", items);
	}

	int32_t count = 0;
	std::wstring label;
	RefArray<HashedItem> items;
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.test.HashedItem", 0, HashedItem, ISerializable)

uint32_t zlibAdler32(const std::vector<uint8_t>& bytes)
{
	// The inner call with a null buffer returns Adler-32's starting value, 1, from which the outer
	// call continues.
	return uint32_t(adler32(adler32(0, nullptr, 0), bytes.data(), uInt(bytes.size())));
}

}

TEST(Adler32Test, SameAsZlibWhileTheSumsEndReduced)
{
	const std::string texts[] = {
		"",
		"a",
		"abc",
		"Wikipedia",
		std::string(200, '\xFF'),
		std::string(5551, 'x'),
		std::string(1 << 20, '\0'),
	};
	// The zero bytes leave the first sum at 1 and add 1 each to the second: 1048576, which is 240
	// modulo 65521.
	for (const std::string& text : texts)
	{
		const std::vector<uint8_t> bytes(text.begin(), text.end());
		Adler32 checksum;
		checksum.feed(bytes.data(), int32_t(bytes.size()));
		EXPECT_EQ(zlibAdler32(bytes), checksum.get()) << text.size() << " bytes";
	}
}

TEST(Adler32Test, DeepHashIsZlibsChecksumOfTheBinaryForm)
{
	Ref<HashedItem> root = new HashedItem();
	root->count = 3;
	root->label = L"root";
	for (int32_t i = 0; i < 3; ++i)
	{
		Ref<HashedItem> item = new HashedItem();
		item->count = i;
		item->label = L"item";
		root->items.push_back(item);
	}

	std::vector<uint8_t> bytes;
	DynamicMemoryStream stream(&bytes, false, true);
	ASSERT_TRUE(BinarySerializer(&stream).writeObject(root));
	ASSERT_FALSE(bytes.empty());

	// A graph this small keeps both sums below 65521.
	ASSERT_LT(bytes.size(), 256u);
	EXPECT_EQ(zlibAdler32(bytes), DeepHash(root).get());
}
