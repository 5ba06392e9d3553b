/*
 * Exercises the settings value classes: creation by type name, typed reading, storage in a
 * PropertyGroup and the binary form. The serialization tests send an object through writeBinary
 * into a byte vector and through readBinary back into a new object, with roundTrip joining the two
 * for settings values. Reference counts and pointer comparisons show who holds a value and whether
 * sharing survives. The last test edits the stored bytes to put a foreign type into a group.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "SettingsTestSupport.h"

using namespace korvane;

namespace
{

// A failed write is recorded but does not stop the test, because gtest's ASSERT macros cannot be
// used in a function that returns a value. The caller then gets whatever bytes were written.
std::vector<uint8_t> writeBinary(ISerializable* object)
{
	std::vector<uint8_t> bytes;
	DynamicMemoryStream stream(&bytes, false, true);
	EXPECT_TRUE(BinarySerializer(&stream).writeObject(object));
	return bytes;
}

// Gives a null reference when the bytes are refused, which the last test relies on.
Ref<ISerializable> readBinary(std::vector<uint8_t>& bytes)
{
	DynamicMemoryStream stream(&bytes, true, false);
	return BinarySerializer(&stream).readObject();
}

// The byte vector is local, so the object returned must not depend on it.
Ref<IPropertyValue> roundTrip(IPropertyValue* value)
{
	std::vector<uint8_t> bytes = writeBinary(value);
	return checkedCast<IPropertyValue>(readBinary(bytes));
}

}

TEST(PropertyTest, DefaultInstancesFromTheirNames)
{
	const Ref<Object> boolean = TypeInfo::createInstanceByName(L"korvane.PropertyBoolean");
	const Ref<Object> integer = TypeInfo::createInstanceByName(L"korvane.PropertyInteger");
	const Ref<Object> real = TypeInfo::createInstanceByName(L"korvane.PropertyFloat");
	const Ref<Object> text = TypeInfo::createInstanceByName(L"korvane.PropertyString");
	const Ref<Object> texts = TypeInfo::createInstanceByName(L"korvane.PropertyStringArray");
	const Ref<Object> color = TypeInfo::createInstanceByName(L"korvane.PropertyColor");
	const Ref<Object> group = TypeInfo::createInstanceByName(L"korvane.PropertyGroup");

	// The cast is asserted before each read because get() answers the same default for null:
	// without it, a type name that creates nothing would still pass.
	ASSERT_TRUE(checkedCast<PropertyBoolean>(boolean.ptr()));
	EXPECT_FALSE(PropertyBoolean::get(checkedCast<PropertyBoolean>(boolean.ptr())));
	ASSERT_TRUE(checkedCast<PropertyInteger>(integer.ptr()));
	EXPECT_EQ(0, PropertyInteger::get(checkedCast<PropertyInteger>(integer.ptr())));
	ASSERT_TRUE(checkedCast<PropertyFloat>(real.ptr()));
	EXPECT_EQ(0.0f, PropertyFloat::get(checkedCast<PropertyFloat>(real.ptr())));
	ASSERT_TRUE(checkedCast<PropertyString>(text.ptr()));
	EXPECT_EQ(L"", PropertyString::get(checkedCast<PropertyString>(text.ptr())));
	ASSERT_TRUE(checkedCast<PropertyStringArray>(texts.ptr()));
	EXPECT_TRUE(PropertyStringArray::get(checkedCast<PropertyStringArray>(texts.ptr())).empty());
	ASSERT_TRUE(checkedCast<PropertyColor>(color.ptr()));
	// The default colour has all four channels at 255 rather than at zero, and is also what the
	// reader answers for a value of another kind.
	EXPECT_EQ(ColorRgba8(255, 255, 255, 255), PropertyColor::get(checkedCast<PropertyColor>(color.ptr())));
	ASSERT_TRUE(checkedCast<PropertyGroup>(group.ptr()));
	EXPECT_TRUE(checkedCast<PropertyGroup>(group.ptr())->getValues().empty());
}

// The readers answer the empty answer both for nothing and for a value of another kind:
// a value is never read as if it were of the reader's kind.
TEST(PropertyTest, ReadersAnswerTheEmptyAnswerForNullAndOtherKinds)
{
	// Each value differs from its reader's empty answer, so a reader that always gave the default
	// would fail the checks just below.
	const Ref<PropertyBoolean> boolean = new PropertyBoolean(true);
	const Ref<PropertyInteger> integer = new PropertyInteger(-7);
	const Ref<PropertyFloat> real = new PropertyFloat(2.5f);
	const Ref<PropertyString> text = new PropertyString(L"text");
	const Ref<PropertyStringArray> texts = new PropertyStringArray({ L"a", L"b" });
	const Ref<PropertyColor> color = new PropertyColor(ColorRgba8(1, 2, 3, 4));
	const Ref<PropertyGroup> group = new PropertyGroup();

	EXPECT_TRUE(PropertyBoolean::get(boolean));
	EXPECT_EQ(-7, PropertyInteger::get(integer));
	EXPECT_EQ(2.5f, PropertyFloat::get(real));
	EXPECT_EQ(L"text", PropertyString::get(text));
	EXPECT_EQ((std::vector<std::wstring>{ L"a", L"b" }), PropertyStringArray::get(texts));
	EXPECT_EQ(ColorRgba8(1, 2, 3, 4), PropertyColor::get(color));

	// Borrowed pointers: the references above own the objects for the whole loop. The leading null
	// takes the same path as a value of the wrong kind.
	const IPropertyValue* others[] = { nullptr, boolean, integer, real, text, texts, color, group };
	for (const IPropertyValue* other : others)
	{
		// Copying the wide name unit by unit into a narrow string is enough for a trace label, as
		// the type names are plain ASCII.
		const std::wstring name = other ? other->getTypeInfo().getName() : L"null";
		SCOPED_TRACE(std::string(name.begin(), name.end()));
		// Each reader skips only the object of its own kind. No conversion takes place between
		// related kinds: the integer -7 reads as 0.0f through PropertyFloat, and the boolean true
		// reads as 0 through PropertyInteger.
		if (other != boolean)
		{
			EXPECT_FALSE(PropertyBoolean::get(other));
		}
		if (other != integer)
		{
			EXPECT_EQ(0, PropertyInteger::get(other));
		}
		if (other != real)
		{
			EXPECT_EQ(0.0f, PropertyFloat::get(other));
		}
		if (other != text)
		{
			EXPECT_EQ(L"", PropertyString::get(other));
		}
		if (other != texts)
		{
			EXPECT_TRUE(PropertyStringArray::get(other).empty());
		}
		if (other != color)
		{
			EXPECT_EQ(ColorRgba8(255, 255, 255, 255), PropertyColor::get(other));
		}
	}
}

TEST(PropertyTest, GroupStoresReplacesAndRemoves)
{
	const Ref<PropertyGroup> group = new PropertyGroup();
	const Ref<PropertyInteger> first = new PropertyInteger(1);
	const Ref<PropertyInteger> second = new PropertyInteger(2);

	EXPECT_EQ(nullptr, group->getProperty(L"a").ptr());

	group->setProperty(L"a", first);
	EXPECT_EQ(first.ptr(), group->getProperty(L"a").ptr());
	// One reference is the test's own and one is the group's; the temporary from getProperty on
	// the line before is already gone.
	EXPECT_EQ(2, first->getReferenceCount());

	// Replacing lets go of the old value.
	group->setProperty(L"a", second);
	EXPECT_EQ(second.ptr(), group->getProperty(L"a").ptr());
	EXPECT_EQ(1, first->getReferenceCount());

	// Names match exactly: no case folding, no trimming.
	EXPECT_EQ(nullptr, group->getProperty(L"A").ptr());
	EXPECT_EQ(nullptr, group->getProperty(L"a ").ptr());

	// Setting null erases the entry instead of storing a null value, so getValues() ends up empty
	// and the count of second falls back to 1.
	group->setProperty(L"a", nullptr);
	EXPECT_EQ(nullptr, group->getProperty(L"a").ptr());
	EXPECT_TRUE(group->getValues().empty());
	EXPECT_EQ(1, second->getReferenceCount());

	// Removing a name that is not there changes nothing.
	group->setProperty(L"missing", nullptr);
	EXPECT_TRUE(group->getValues().empty());
}

// Ordered by UTF-16 code unit: upper case before lower case, a surrogate pair (D8xx) before
// U+FF21, and a prefix before its longer names.
TEST(PropertyTest, GroupKeepsNamesInCodeUnitOrder)
{
	// Built from two separate units so that the string holds exactly D83D DE00. Compared by code
	// point, U+1F600 would come after U+FF21; compared by unit, D83D comes before FF21.
	const std::wstring pair = std::wstring(L"") + wchar_t(0xD83D) + wchar_t(0xDE00);
	const std::wstring fullWidth(1, wchar_t(0xFF21));
	const std::vector<std::wstring> ordered = { L"B", L"Render", L"Render.DisplayMode", L"a", L"\u00e9", pair, fullWidth };

	const Ref<PropertyGroup> group = new PropertyGroup();
	// Inserting in reverse makes sure that a group which merely kept insertion order would fail.
	for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
		group->setProperty(*it, new PropertyBoolean(true));

	std::vector<std::wstring> names;
	for (const auto& entry : group->getValues())
		names.push_back(entry.first);
	EXPECT_EQ(ordered, names);
}

// The binary form of an integer value on its own, byte by byte.
TEST(PropertyTest, IntegerBinaryForm)
{
	// Four different bytes make the byte order visible in the output.
	const Ref<PropertyInteger> value = new PropertyInteger(0x01020304);
	const std::vector<uint8_t> bytes = writeBinary(value);

	// The 23 is the length of "korvane.PropertyInteger", least significant byte first; the name
	// follows with one byte per character and no terminator.
	std::vector<uint8_t> expected = { 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 23, 0, 0, 0 };
	for (const char* c = "korvane.PropertyInteger"; *c; ++c)
		expected.push_back(uint8_t(*c));
	// The value closes the form with its low byte first, so 0x01020304 is stored as 4, 3, 2, 1.
	for (uint8_t b : { 0, 0, 0, 0, 4, 3, 2, 1 })
		expected.push_back(b);
	EXPECT_EQ(expected, bytes);
}

TEST(PropertyTest, EveryKindRoundTripsThroughTheBinaryForm)
{
	// Mixes markup characters, quotes, a space, an accented letter and a surrogate pair, so that
	// escaping or a narrowing conversion along the way would show.
	const std::wstring unusual = std::wstring(L"<&> \"\u00e9\" ") + wchar_t(0xD83D) + wchar_t(0xDE00);
	// Covers the limits of each kind: both ends of the 32-bit integers, the lowest finite float,
	// and empty strings, arrays and groups, which must come back as empty values and not as null.
	const Ref<IPropertyValue> values[] = {
		new PropertyBoolean(true),
		new PropertyBoolean(false),
		new PropertyInteger(INT32_MIN),
		new PropertyInteger(INT32_MAX),
		new PropertyFloat(-3.4028235e38f),
		new PropertyFloat(1.0e-30f),
		new PropertyString(unusual),
		new PropertyString(L""),
		new PropertyStringArray({ L"one", L"", unusual }),
		new PropertyStringArray(),
		new PropertyColor(ColorRgba8(0, 128, 255, 7)),
		new PropertyGroup(),
	};
	for (const Ref<IPropertyValue>& value : values)
	{
		const Ref<IPropertyValue> back = roundTrip(value);
		test::expectEqualValues(value, back);
		// The result has to be a new object; if the same one came back, the comparison above would
		// prove nothing.
		EXPECT_NE(value.ptr(), back.ptr());
	}
}

// A value held by two groups of one tree is stored once and comes back shared.
TEST(PropertyTest, SharedValuesStaySharedInAGroupTree)
{
	const Ref<PropertyGroup> root = new PropertyGroup();
	const Ref<PropertyGroup> left = new PropertyGroup();
	const Ref<PropertyGroup> right = new PropertyGroup();
	const Ref<PropertyString> shared = new PropertyString(L"shared");
	left->setProperty(L"value", shared);
	right->setProperty(L"value", shared);
	right->setProperty(L"own", new PropertyFloat(0.5f));
	root->setProperty(L"left", left);
	root->setProperty(L"right", right);
	// The group left is now reachable under two names, so sharing is tested for a whole group as
	// well as for the single string inside it.
	root->setProperty(L"alias", left);

	const Ref<PropertyGroup> back = checkedCast<PropertyGroup>(roundTrip(root));
	test::expectEqualValues(root, back);
	ASSERT_TRUE(back);
	const Ref<PropertyGroup> backLeft = checkedCast<PropertyGroup>(back->getProperty(L"left"));
	const Ref<PropertyGroup> backRight = checkedCast<PropertyGroup>(back->getProperty(L"right"));
	// Both groups are dereferenced below, so the test stops here if either is missing.
	ASSERT_TRUE(backLeft && backRight);
	// Pointers are compared because two separate copies with equal contents would look the same by
	// value.
	EXPECT_EQ(backLeft.ptr(), back->getProperty(L"alias").ptr());
	EXPECT_EQ(backLeft->getProperty(L"value").ptr(), backRight->getProperty(L"value").ptr());
}

namespace
{

// A serializable class that is no settings value, with a name as long as "korvane.PropertyInteger"
// and the same members, so that its name can stand in for that one in a stored group.
class NotAValue : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	// Reads one 32-bit member called "value", so the bytes stored for a PropertyInteger fit this
	// class too and only its type can be the reason for a refusal.
	bool serialize(ISerializer& serializer) override { return serializer >> Member<int32_t>(L"value", value); }

	int32_t value = 0;
};

// Registers the class under a name, which lets the reader create an instance of it from the stored
// name.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.test.NotAValue1", 0, NotAValue, ISerializable)

}

TEST(PropertyTest, GroupRefusesEntriesThatAreNoSettingsValues)
{
	const Ref<PropertyGroup> group = new PropertyGroup();
	group->setProperty(L"x", new PropertyInteger(3));
	std::vector<uint8_t> bytes = writeBinary(group);
	// Shows that the untouched bytes are readable, so the refusal at the end can come only from
	// the replaced name.
	EXPECT_TRUE(readBinary(bytes));

	const std::string from = "korvane.PropertyInteger";
	const std::string to = "korvane.test.NotAValue1";
	// Both names have 23 characters. The new one can therefore overwrite the old in place, with
	// the stored length still right and no later byte moved.
	ASSERT_EQ(from.size(), to.size());
	const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
	// Without a match the copy below would write past the end of the vector.
	ASSERT_NE(bytes.end(), at);
	std::copy(to.begin(), to.end(), at);

	// The foreign entry makes the whole read fail; the group does not come back with the entry
	// left out.
	EXPECT_FALSE(readBinary(bytes));
}
