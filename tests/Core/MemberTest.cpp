/*
 * Fixes the binary form of each serialization member byte by byte, since stored data depends on
 * it. A test hands a lambda to written(), which runs it on a writing BinarySerializer and returns
 * the bytes, and then to readBack(), which runs it on a reading one. The same `s >> member`
 * expression serves both directions, so the stream decides whether the bound variable is source or
 * target. Damaged input is fed to readBack() directly, to check that reading fails and, in several
 * cases, what the target holds afterwards.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include <cstring>
#include <map>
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
#include "Core/Memory/AlignedArray.h"
#include "Core/Serialization/AlignedArrayMember.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/BitMaskMember.h"
#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/PairMember.h"
#include "Core/Serialization/RangeMember.h"
#include "Core/Serialization/TransformMember.h"
#include "Core/Serialization/TypeRefMember.h"
#include "Core/Serialization/ValueObjectMember.h"
#include "Core/Serialization/VectorMember.h"

using namespace korvane;

namespace
{

using Bytes = std::vector<uint8_t>;

// The bytes a binary serializer writes for what `pass` hands it.
template <typename Pass>
Bytes written(Pass pass)
{
	// Declared before the stream that writes into it, so it is destroyed after the stream.
	Bytes bytes;
	// The two flags settle the direction: false, true makes the serializer report Write, while
	// true, false in readBack() makes it report Read.
	Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
	BinarySerializer serializer(stream);
	EXPECT_EQ(serializer.getDirection(), Direction::Write);
	EXPECT_TRUE(pass(serializer));
	return bytes;
}

// Whether `pass` reads successfully from the bytes, using up every one of them.
template <typename Pass>
bool readBack(Bytes bytes, Pass pass)
{
	// The stream gets a pointer into the by-value parameter, which lives until the function
	// returns, so callers may pass temporaries.
	Ref<IStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	BinarySerializer serializer(stream);
	EXPECT_EQ(serializer.getDirection(), Direction::Read);
	// The pass has to run before the remaining bytes are counted, and && keeps that order. A false
	// result can therefore mean a failed read or bytes left over.
	return pass(serializer) && stream->available() == 0;
}

// Copies each float as it lies in memory, so the result matches the serialized form on a
// little-endian host: 1.0f becomes 00 00 80 3F.
Bytes floatBytes(std::initializer_list<float> values)
{
	Bytes bytes;
	for (float value : values)
	{
		uint8_t raw[4];
		std::memcpy(raw, &value, 4);
		bytes.insert(bytes.end(), raw, raw + 4);
	}
	return bytes;
}

// The left side is taken by value and extended, so a chain such as count + item + item appends to
// one growing buffer and leaves named operands unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

// Writing gives exactly `expected`, and reading it back gives the value again.
template <typename T>
void expectValueForm(const T& value, const Bytes& expected)
{
	// The member binds to a variable it could also read into, so the const value is copied into a
	// mutable one first.
	T source = value;
	EXPECT_EQ(written([&](ISerializer& s) { return s >> Member<T>(L"value", source); }), expected);
	T target{};
	EXPECT_TRUE(readBack(expected, [&](ISerializer& s) { return s >> Member<T>(L"value", target); }));
	EXPECT_TRUE(target == value);
}

// The digits mix upper and lower case on purpose of the format test: parsing accepts both, while
// format() gives back upper case only.
const Guid c_guid(L"{6DC29473-147F-4b3f-8DF5-BBC7EDF79111}");
// The bytes follow the order of the digits in the text. The first group, 6DC29473, is 6D C2 94 73
// and is not reversed as a uint32_t would be.
const Bytes c_guidBytes = { 0x6D, 0xC2, 0x94, 0x73, 0x14, 0x7F, 0x4B, 0x3F, 0x8D, 0xF5, 0xBB, 0xC7, 0xED, 0xF7, 0x91, 0x11 };

// The values have gaps and do not start at 0, so neither a position in the key table nor a zeroed
// variable can pass for a proper value. Unnamed has no entry in the table below.
enum class Shade
{
	Light = 3,
	Dark = 7,
	Unnamed = 9
};

// The entry with the null name ends the table; its value stands for nothing.
const EnumMember<Shade>::Key c_shadeKeys[] =
{
	{ L"Light", Shade::Light },
	{ L"Dark", Shade::Dark },
	{ nullptr, Shade::Light }
};

// The order of the rows is the order of the bytes in the data. The null row ends the list and
// writes no byte of its own.
const BitMaskMember::Bit c_maskBits[] =
{
	{ L"A", 1 },
	{ L"B", 2 },
	{ L"C", 4 },
	{ nullptr, 0 }
};

// A value that carries its own members, as transform path keys do.
struct Key
{
	float at = 0.0f;
	int32_t tag = 0;

	// && stops at the first failure, so tag is not touched when at cannot be read. The order here
	// is the stored order: four bytes of float, then four of integer.
	bool serialize(ISerializer& s)
	{
		return s >> Member<float>(L"at", at) && s >> Member<int32_t>(L"tag", tag);
	}
};

// A value with no members at all: its elements take no bytes.
struct Nothing
{
	bool serialize(ISerializer&) { return true; }
};

}

TEST(Member, IntegersAreLittleEndianInTheirWidth)
{
	// Negative values are two's complement: -2 is FE in one byte, and the wider types fill up with
	// FF after it.
	expectValueForm<int8_t>(-2, { 0xFE });
	expectValueForm<uint8_t>(200, { 0xC8 });
	expectValueForm<int16_t>(-2, { 0xFE, 0xFF });
	expectValueForm<uint16_t>(0x1234, { 0x34, 0x12 });
	expectValueForm<int32_t>(-2, { 0xFE, 0xFF, 0xFF, 0xFF });
	expectValueForm<uint32_t>(0x12345678, { 0x78, 0x56, 0x34, 0x12 });
	expectValueForm<int64_t>(-2, { 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
	expectValueForm<uint64_t>(0x0102030405060708ull, { 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01 });
}

TEST(Member, FloatingPointIsIeee)
{
	expectValueForm<float>(1.0f, { 0x00, 0x00, 0x80, 0x3F });
	// -2.5 is -1.25 * 2^1: sign bit set, exponent 127 + 1 = 128, fraction 0.25. That is C0200000,
	// stored low byte first.
	expectValueForm<float>(-2.5f, { 0x00, 0x00, 0x20, 0xC0 });
	expectValueForm<double>(1.0, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F });
}

TEST(Member, FloatLimitsAreNotApplied)
{
	// 5 lies outside the limits 0 to 1 given below. It is neither clamped nor refused, in either
	// direction.
	float value = 5.0f;
	const Bytes bytes = written([&](ISerializer& s) { return s >> Member<float>(L"value", value, 0.0f, 1.0f); });
	EXPECT_EQ(bytes, floatBytes({ 5.0f }));
	float target = 0.0f;
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> Member<float>(L"value", target, 0.0f, 1.0f); }));
	EXPECT_EQ(target, 5.0f);
}

TEST(Member, BooleanIsFfOrZeroAndAnyNonZeroReadsTrue)
{
	expectValueForm<bool>(true, { 0xFF });
	expectValueForm<bool>(false, { 0x00 });

	// Writing produces only FF or 00, so the 01 has to be supplied by hand. Starting from false
	// shows that the true came from the data.
	bool value = false;
	EXPECT_TRUE(readBack({ 0x01 }, [&](ISerializer& s) { return s >> Member<bool>(L"value", value); }));
	EXPECT_TRUE(value);
}

TEST(Member, WideTextIsCountedUtf8WithSurrogatesApart)
{
	struct Case
	{
		std::wstring text;
		Bytes bytes;
	};
	// The count is in encoded bytes, not characters: the single character E9 has the count 2. Each
	// wchar_t is encoded by itself, so D83D becomes ED A0 BD; standard UTF-8 would join the pair
	// into the four bytes F0 9F 98 80. A zero character is one plain 00 byte and does not end the
	// text.
	const Case cases[] =
	{
		{ L"abc", { 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63 } },
		{ L"", { 0x00, 0x00, 0x00, 0x00 } },
		{ std::wstring(1, wchar_t(0xE9)), { 0x02, 0x00, 0x00, 0x00, 0xC3, 0xA9 } },
		{ std::wstring(1, wchar_t(0x20AC)), { 0x03, 0x00, 0x00, 0x00, 0xE2, 0x82, 0xAC } },
		// U+1F600 as the units D83D DE00: three bytes for each unit.
		{ std::wstring{ wchar_t(0xD83D), wchar_t(0xDE00) }, { 0x06, 0x00, 0x00, 0x00, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80 } },
		{ std::wstring{ L'x', wchar_t(0), L'y' }, { 0x03, 0x00, 0x00, 0x00, 0x78, 0x00, 0x79 } },
	};
	for (const Case& c : cases)
	{
		// Names the case by its bytes, which stay readable where the text holds surrogates or a
		// zero.
		SCOPED_TRACE(testing::PrintToString(c.bytes));
		expectValueForm<std::wstring>(c.text, c.bytes);
	}
}

TEST(Member, WideTextCutInsideACharacterFails)
{
	std::wstring text = L"unchanged";
	// Two bytes announced, but the lead byte of a three-byte sequence needs three.
	EXPECT_FALSE(readBack({ 0x02, 0x00, 0x00, 0x00, 0xE2, 0x82 }, [&](ISerializer& s) { return s >> Member<std::wstring>(L"value", text); }));
	// Fewer bytes than the count.
	EXPECT_FALSE(readBack({ 0x05, 0x00, 0x00, 0x00, 0x61, 0x62 }, [&](ISerializer& s) { return s >> Member<std::wstring>(L"value", text); }));
}

TEST(Member, NarrowTextTravelsAsWideText)
{
	// A char counts as the character with the same number, 0 to 255, so E9 becomes C3 A9 and two
	// chars take three bytes. Where char is signed it must be widened as unsigned, or E9 would
	// turn into FFE9.
	expectValueForm<std::string>(std::string("A\xE9"), { 0x03, 0x00, 0x00, 0x00, 0x41, 0xC3, 0xA9 });

	// A character above 255 has no byte: it reads as '?'.
	std::string narrow;
	// The three bytes are one character, 20AC, so a single '?' results and not three.
	EXPECT_TRUE(readBack({ 0x03, 0x00, 0x00, 0x00, 0xE2, 0x82, 0xAC }, [&](ISerializer& s) { return s >> Member<std::string>(L"value", narrow); }));
	EXPECT_EQ(narrow, "?");
}

TEST(Member, PathIsTheTextItWasMadeFrom)
{
	// Only the original text is stored, 13 (0x0D) characters with their backslashes and case. The
	// normalised path and the extension are worked out again from it after reading.
	Path path(L"C:\\Data\\x.TXT");
	const Bytes bytes = written([&](ISerializer& s) { return s >> Member<Path>(L"value", path); });
	EXPECT_EQ(bytes, (Bytes{ 0x0D, 0x00, 0x00, 0x00, 'C', ':', '\\', 'D', 'a', 't', 'a', '\\', 'x', '.', 'T', 'X', 'T' }));

	Path target;
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> Member<Path>(L"value", target); }));
	EXPECT_EQ(target.getText(), L"C:\\Data\\x.TXT");
	// Normalising lowers the drive letter and turns the slashes but keeps the case of the file
	// name; only the extension is lowered on its own.
	EXPECT_EQ(target.getPathName(), L"c:/Data/x.TXT");
	EXPECT_EQ(target.getExtension(), L"txt");
}

TEST(Member, GuidIsAValidByteThenItsBytes)
{
	// Stops the test if the text did not parse, since the expected bytes below need a valid GUID.
	ASSERT_TRUE(c_guid.isValid());
	Guid valid = c_guid;
	EXPECT_EQ(written([&](ISerializer& s) { return s >> Member<Guid>(L"value", valid); }), Bytes{ 0xFF } + c_guidBytes);

	// The type an asset GUID may name is not stored.
	EXPECT_EQ(written([&](ISerializer& s) { return s >> Member<Guid>(L"value", valid, &Object::getClassTypeInfo()); }), Bytes{ 0xFF } + c_guidBytes);

	// An invalid GUID is the single byte 00; no sixteen bytes follow it.
	Guid invalid;
	EXPECT_EQ(written([&](ISerializer& s) { return s >> Member<Guid>(L"value", invalid); }), Bytes{ 0x00 });

	// Starts from a valid GUID, so the read has to clear it and cannot merely leave it alone.
	Guid target(c_guid);
	EXPECT_TRUE(readBack({ 0x00 }, [&](ISerializer& s) { return s >> Member<Guid>(L"value", target); }));
	EXPECT_FALSE(target.isValid());
	EXPECT_TRUE(target.isNull());

	// Any non-zero first byte announces the bytes.
	EXPECT_TRUE(readBack(Bytes{ 0x01 } + c_guidBytes, [&](ISerializer& s) { return s >> Member<Guid>(L"value", target); }));
	EXPECT_TRUE(target.isValid());
	EXPECT_EQ(target, c_guid);
	EXPECT_EQ(target.format(), L"{6DC29473-147F-4B3F-8DF5-BBC7EDF79111}");
}

TEST(Member, MathValuesAreTheirFloatsInOrder)
{
	expectValueForm(ColorRgba8(1, 2, 3, 4), { 0x01, 0x02, 0x03, 0x04 });
	// Only one float is stored, although the type holds its value replicated over four lanes.
	expectValueForm(SimdScalar(2.0f), floatBytes({ 2.0f }));
	expectValueForm(Vector2(1.0f, 2.0f), floatBytes({ 1.0f, 2.0f }));
	expectValueForm(Vector4(1.0f, 2.0f, 3.0f, 4.0f), floatBytes({ 1.0f, 2.0f, 3.0f, 4.0f }));
	// This quaternion is not of unit length (its squares add up to 1.5625), so the round trip also
	// shows that nothing is normalised on the way.
	expectValueForm(Quaternion(0.5f, -0.5f, 0.25f, 1.0f), floatBytes({ 0.5f, -0.5f, 0.25f, 1.0f }));
	expectValueForm(Matrix33(1, 2, 3, 4, 5, 6, 7, 8, 9), floatBytes({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));

	// Rows in order, so the translation comes last.
	const Matrix44 translation(
		1, 0, 0, 0,
		0, 1, 0, 0,
		0, 0, 1, 0,
		5, 6, 7, 1
	);
	expectValueForm(translation, floatBytes({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1 }));
}

TEST(Member, DataBlockIsCountedAndLimitedByTheCapacity)
{
	uint8_t source[] = { 0xAA, 0xBB, 0xCC };
	uint32_t sourceSize = 3;
	const Bytes bytes = written([&](ISerializer& s) { return s >> DataMember(L"data", source, sourceSize); });
	EXPECT_EQ(bytes, (Bytes{ 0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC }));

	uint8_t target[8] = {};
	// When reading, the size goes in as the capacity of the buffer and comes out as the number of
	// bytes read: 8 in, 3 out. When writing, it is the number of bytes to write.
	uint32_t size = sizeof(target);
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> DataMember(L"data", target, size); }));
	EXPECT_EQ(size, 3u);
	EXPECT_EQ(Bytes(target, target + 3), Bytes(source, source + 3));

	// Three bytes do not fit into two. The count is compared with the capacity before any data is
	// copied, so both the size and the buffer keep their values.
	uint8_t small[2] = {};
	uint32_t smallSize = sizeof(small);
	EXPECT_FALSE(readBack(bytes, [&](ISerializer& s) { return s >> DataMember(L"data", small, smallSize); }));
	EXPECT_EQ(smallSize, 2u);
	EXPECT_EQ(small[0], 0);
}

TEST(Member, VectorIsCountThenItems)
{
	std::vector<int32_t> values = { 1, -1 };
	const Bytes bytes = written([&](ISerializer& s) { return s >> VectorMember<int32_t>(L"values", values); });
	EXPECT_EQ(bytes, (Bytes{ 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF }));

	// Reading replaces what the vector held.
	std::vector<int32_t> target = { 7, 8, 9 };
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> VectorMember<int32_t>(L"values", target); }));
	EXPECT_EQ(target, values);

	// An empty text still takes its four-byte count, so the items stay separable.
	std::vector<std::wstring> texts = { L"a", L"" };
	EXPECT_EQ(written([&](ISerializer& s) { return s >> VectorMember<std::wstring>(L"texts", texts); }),
		(Bytes{ 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'a', 0x00, 0x00, 0x00, 0x00 }));

	// vector<bool> hands out proxies rather than references to bool, so its items cannot be bound
	// like those of other vectors. The byte form is the same as for single booleans.
	std::vector<bool> flags = { true, false };
	const Bytes flagBytes = written([&](ISerializer& s) { return s >> VectorMember<bool>(L"flags", flags); });
	EXPECT_EQ(flagBytes, (Bytes{ 0x02, 0x00, 0x00, 0x00, 0xFF, 0x00 }));
	std::vector<bool> flagsRead;
	EXPECT_TRUE(readBack(flagBytes, [&](ISerializer& s) { return s >> VectorMember<bool>(L"flags", flagsRead); }));
	EXPECT_EQ(flagsRead, flags);
}

TEST(Member, AlignedArrayItemsAreTheirOwnMembers)
{
	AlignedArray<Key> keys;
	keys.push_back({ 1.0f, 7 });
	keys.push_back({ 2.0f, -1 });
	const Bytes bytes = written([&](ISerializer& s) { return s >> AlignedArrayMember<Key>(L"keys", keys); });
	EXPECT_EQ(bytes, (Bytes{ 0x02, 0x00, 0x00, 0x00 } + floatBytes({ 1.0f }) + Bytes{ 0x07, 0x00, 0x00, 0x00 } + floatBytes({ 2.0f }) + Bytes{ 0xFF, 0xFF, 0xFF, 0xFF }));

	AlignedArray<Key> target;
	// This item must be gone after the read; appending would give three items instead of two.
	target.push_back({ 9.0f, 9 });
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> AlignedArrayMember<Key>(L"keys", target); }));
	// Ends the test on a wrong size, as the lines below index both items.
	ASSERT_EQ(target.size(), 2u);
	EXPECT_EQ(target[0].at, 1.0f);
	EXPECT_EQ(target[0].tag, 7);
	EXPECT_EQ(target[1].at, 2.0f);
	EXPECT_EQ(target[1].tag, -1);
}

TEST(Member, MapIsCountThenPairsInKeyOrder)
{
	// Filled with b first, but std::map iterates in key order, so a is written first. Equal maps
	// thus give equal bytes however they were filled.
	std::map<std::wstring, uint32_t> map = { { L"b", 2 }, { L"a", 1 } };
	const Bytes bytes = written([&](ISerializer& s) { return s >> MapMember<std::wstring, uint32_t>(L"map", map); });
	EXPECT_EQ(bytes, (Bytes{
		0x02, 0x00, 0x00, 0x00,
		0x01, 0x00, 0x00, 0x00, 'a', 0x01, 0x00, 0x00, 0x00,
		0x01, 0x00, 0x00, 0x00, 'b', 0x02, 0x00, 0x00, 0x00 }));

	std::map<std::wstring, uint32_t> target = { { L"z", 26 } };
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> MapMember<std::wstring, uint32_t>(L"map", target); }));
	EXPECT_EQ(target, map);

	// The same key twice: the later value stays.
	const Bytes twice = {
		0x02, 0x00, 0x00, 0x00,
		0x01, 0x00, 0x00, 0x00, 'k', 0x01, 0x00, 0x00, 0x00,
		0x01, 0x00, 0x00, 0x00, 'k', 0x05, 0x00, 0x00, 0x00 };
	// The target still holds a and b from the read above and must lose both. Plain insertion would
	// keep the first value, 1, for the repeated key; the result has to be 5.
	EXPECT_TRUE(readBack(twice, [&](ISerializer& s) { return s >> MapMember<std::wstring, uint32_t>(L"map", target); }));
	EXPECT_EQ(target, (std::map<std::wstring, uint32_t>{ { L"k", 5 } }));
}

TEST(Member, PairIsFirstThenSecond)
{
	std::pair<int32_t, int32_t> pair(3, -3);
	// Both halves follow each other without a count, as a pair has a fixed shape.
	const Bytes bytes = written([&](ISerializer& s) { return s >> PairMember<int32_t, int32_t>(L"pair", pair); });
	EXPECT_EQ(bytes, (Bytes{ 0x03, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0xFF, 0xFF }));

	std::pair<int32_t, int32_t> target;
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> PairMember<int32_t, int32_t>(L"pair", target); }));
	EXPECT_EQ(target, pair);
	// The first half is complete, but the second has one of its four bytes, which fails the whole
	// pair.
	EXPECT_FALSE(readBack({ 0x03, 0x00, 0x00, 0x00, 0xFD }, [&](ISerializer& s) { return s >> PairMember<int32_t, int32_t>(L"pair", target); }));
}

TEST(Member, BitMaskIsOneBooleanPerFlag)
{
	// 5 is A and C (1 + 4), so the rows A, B, C give FF 00 FF.
	uint32_t mask = 5;
	const Bytes bytes = written([&](ISerializer& s) { return s >> BitMaskMember(L"mask", mask, c_maskBits); });
	EXPECT_EQ(bytes, (Bytes{ 0xFF, 0x00, 0xFF }));

	// Reading starts from nothing, whatever the variable held.
	uint32_t target = 0xF2;
	// The old value F2 has B and some bits without a name. Adding the flags to it would give F7,
	// so the 5 proves a start from zero.
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> BitMaskMember(L"mask", target, c_maskBits); }));
	EXPECT_EQ(target, 5u);
}

TEST(Member, RangeIsLowerThenUpper)
{
	float lower = -1.0f, upper = 2.0f;
	const Bytes bytes = written([&](ISerializer& s) { return s >> RangeMember(L"range", lower, upper); });
	EXPECT_EQ(bytes, floatBytes({ -1.0f, 2.0f }));

	float readLower = 0.0f, readUpper = 0.0f;
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> RangeMember(L"range", readLower, readUpper); }));
	EXPECT_EQ(readLower, -1.0f);
	EXPECT_EQ(readUpper, 2.0f);

	// A range cut short is a failure, not a range half read.
	EXPECT_FALSE(readBack(floatBytes({ -1.0f }), [&](ISerializer& s) { return s >> RangeMember(L"range", readLower, readUpper); }));
}

TEST(Member, TransformIsTranslationThenRotation)
{
	Transform transform(Vector4(1.0f, 2.0f, 3.0f, 1.0f), Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
	// The translation takes four floats, and its last is written as 0 although the transform was
	// built with w = 1. The rotation follows with four more, 32 bytes in all.
	const Bytes bytes = written([&](ISerializer& s) { return s >> TransformMember(L"transform", transform); });
	EXPECT_EQ(bytes, floatBytes({ 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.6f, 0.0f, 0.8f }));

	Transform target;
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> TransformMember(L"transform", target); }));
	EXPECT_EQ(target, transform);

	// Five floats cover the translation and only the first part of the rotation.
	EXPECT_FALSE(readBack(floatBytes({ 1.0f, 2.0f, 3.0f, 0.0f, 0.0f }), [&](ISerializer& s) { return s >> TransformMember(L"transform", target); }));
}

TEST(Member, EnumerationTravelsAsItsKeyText)
{
	// The key text is stored, not the number 7. Renumbering the enumeration keeps old data
	// readable, while renaming a key does not.
	Shade shade = Shade::Dark;
	const Bytes bytes = written([&](ISerializer& s) { return s >> EnumMember<Shade>(L"shade", shade, c_shadeKeys); });
	EXPECT_EQ(bytes, (Bytes{ 0x04, 0x00, 0x00, 0x00, 'D', 'a', 'r', 'k' }));

	Shade target = Shade::Light;
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> EnumMember<Shade>(L"shade", target, c_shadeKeys); }));
	EXPECT_EQ(target, Shade::Dark);

	// Keys compare whole and with case; a value without a key cannot be written.
	Shade untouched = Shade::Light;
	// Both inputs are well-formed text, so the failure comes from the key lookup: one differs in
	// case, the other is only a prefix. The variable keeps its value.
	EXPECT_FALSE(readBack({ 0x04, 0x00, 0x00, 0x00, 'd', 'a', 'r', 'k' }, [&](ISerializer& s) { return s >> EnumMember<Shade>(L"shade", untouched, c_shadeKeys); }));
	EXPECT_FALSE(readBack({ 0x03, 0x00, 0x00, 0x00, 'D', 'a', 'r' }, [&](ISerializer& s) { return s >> EnumMember<Shade>(L"shade", untouched, c_shadeKeys); }));
	EXPECT_EQ(untouched, Shade::Light);

	// The serializer is set up by hand because written() expects the pass to succeed. The empty
	// sink shows that the key is looked up before anything is written, so no partial entry is left
	// behind.
	Bytes sink;
	Ref<IStream> stream = new DynamicMemoryStream(&sink, false, true);
	BinarySerializer serializer(stream);
	Shade unnamed = Shade::Unnamed;
	EXPECT_FALSE(serializer >> EnumMember<Shade>(L"shade", unnamed, c_shadeKeys));
	EXPECT_TRUE(sink.empty());
}

TEST(Member, TypeReferenceIsTheTypeName)
{
	const TypeInfo* type = &BinarySerializer::getClassTypeInfo();
	const Bytes bytes = written([&](ISerializer& s) { return s >> TypeRefMember(L"type", type); });
	// The name joins namespace and class with a dot, 24 characters here, so the count fits in its
	// lowest byte and the other three are 0.
	const std::string name = "korvane.BinarySerializer";
	EXPECT_EQ(bytes, Bytes({ uint8_t(name.size()), 0x00, 0x00, 0x00 }) + Bytes(name.begin(), name.end()));

	const TypeInfo* target = nullptr;
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> TypeRefMember(L"type", target); }));
	// Compares addresses: the name must lead back to the very same TypeInfo object.
	EXPECT_EQ(target, type);

	// Set to a real type first, so the null afterwards comes from the failed read. An unknown
	// enumeration key leaves its variable alone, but an unknown type name clears this one.
	target = type;
	EXPECT_FALSE(readBack({ 0x03, 0x00, 0x00, 0x00, 'x', 'y', 'z' }, [&](ISerializer& s) { return s >> TypeRefMember(L"type", target); }));
	EXPECT_EQ(target, nullptr);
}

TEST(Member, DamagedCountsCostNoMoreThanTheData)
{
	// Counts near 4 GiB with a few bytes behind them fail without reserving for the count.
	const Bytes hugeCount = { 0xF0, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03 };

	std::wstring text;
	EXPECT_FALSE(readBack(hugeCount, [&](ISerializer& s) { return s >> Member<std::wstring>(L"text", text); }));

	std::vector<int32_t> values;
	EXPECT_FALSE(readBack(hugeCount, [&](ISerializer& s) { return s >> VectorMember<int32_t>(L"values", values); }));
	// The count asks for 4294967280 items, and the three bytes behind it do not complete even one.
	// The capacity bound shows that the count is not simply trusted when reserving memory.
	EXPECT_LE(values.capacity(), 4096u);

	std::map<std::wstring, uint32_t> map;
	EXPECT_FALSE(readBack(hugeCount, [&](ISerializer& s) { return s >> MapMember<std::wstring, uint32_t>(L"map", map); }));
}

TEST(Member, ElementsWithoutDataCannotBeCountedWithoutEnd)
{
	// Set up before both reads, so it collects the log of the good one as well as the bad one.
	test::LogCapture capture;

	// Empty items are fine in small numbers...
	AlignedArray<Nothing> few;
	// Three items leave no bytes over after the count, and that is accepted.
	EXPECT_TRUE(readBack({ 0x03, 0x00, 0x00, 0x00 }, [&](ISerializer& s) { return s >> AlignedArrayMember<Nothing>(L"few", few); }));
	EXPECT_EQ(few.size(), 3u);

	// ...but a damaged count of them would fill memory out of nothing.
	AlignedArray<Nothing> many;
	EXPECT_FALSE(readBack({ 0xFF, 0xFF, 0xFF, 0x7F }, [&](ISerializer& s) { return s >> AlignedArrayMember<Nothing>(L"many", many); }));
	// The count is 2147483647, yet reading gives up after a few thousand items. Running out of
	// data cannot stop it, since these items use none.
	EXPECT_LE(many.size(), 4097u);

	// Exactly one line is expected, so the small array above must not have logged anything. The
	// message names the member and the announced count.
	EXPECT_EQ(capture.lines(), std::vector<std::wstring>{ L"Unable to serialize \"many\"; 2147483647 elements without data" });
}

TEST(Member, ValueObjectAddsNoBytes)
{
	Key key{ 0.5f, 3 };
	// The same eight bytes as a Key inside an array: no count, marker or name surrounds a nested
	// value. Moving fields into or out of a value object therefore keeps the data the same, as
	// long as their order stays.
	const Bytes bytes = written([&](ISerializer& s) { return s >> ValueObjectMember<Key>(L"key", key); });
	EXPECT_EQ(bytes, (floatBytes({ 0.5f }) + Bytes{ 0x03, 0x00, 0x00, 0x00 }));

	Key target;
	EXPECT_TRUE(readBack(bytes, [&](ISerializer& s) { return s >> ValueObjectMember<Key>(L"key", target); }));
	EXPECT_EQ(target.at, 0.5f);
	EXPECT_EQ(target.tag, 3);
}
