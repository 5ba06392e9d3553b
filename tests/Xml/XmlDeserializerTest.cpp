/*
 * Feeds small XML documents to XmlDeserializer and checks the value that arrives as well as
 * whether the read reports success, since the two can differ. Single values go through readOne,
 * which reads one element into a variable with a known start value. Whole objects go through
 * readXml and the test classes, whose members record what was read. Tests of failures open a
 * LogCapture before reading and compare the logged lines. Tests that read Node objects finish with
 * Node::breakCycles.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/VectorMember.h"
#include "PullParserSupport.h"
#include "XmlObjectTest.h"
#include "Xml/XmlDeserializer.h"

namespace korvane::xml::test
{
namespace
{

// Both parts are needed: a read can succeed with a substitute value, as "abc" does for an integer,
// or fail and leave the old value in place.
template <typename T>
struct ReadOne
{
	bool read;
	T value;
};

// Reads the document's top element "v" as one member of kind T, which holds `initial` before.
template <typename T>
ReadOne<T> readOne(const std::string& element, T initial = T())
{
	// streamOver copies the text into the stream, so the temporary string may go before the reader
	// pulls from it.
	XmlDeserializer reader(streamOver(Declaration + element));
	// Starting from the caller's value lets a test tell a member that was written from one that
	// was left alone.
	T value = initial;
	const bool read = reader >> Member<T>(L"v", value);
	return { read, value };
}

TEST(XmlDeserializerTest, BoolIsTrueOnlyForTrue)
{
	const std::pair<const char*, bool> cases[] = {
		{ "<v>true</v>", true },
		{ "<v>\r\n\t true \r\n</v>", true },
		{ "<v>TRUE</v>", false },
		{ "<v>True</v>", false },
		{ "<v>1</v>", false },
		{ "<v/>", false },
		{ "<v>false</v>", false },
	};
	for (const auto& [element, expected] : cases)
	{
		// Starts from the opposite of what is expected, so the check passes only if the reader
		// really stored a value.
		const auto result = readOne<bool>(element, !expected);
		EXPECT_TRUE(result.read) << element;
		EXPECT_EQ(expected, result.value) << element;
	}
}

TEST(XmlDeserializerTest, IntegersAreReadUpToTheFirstCharacterThatDoesNotFit)
{
	// The start value of 7 shows that a 0 in these checks was stored and not just left over.
	EXPECT_EQ(12, readOne<int32_t>("<v>12abc</v>", 7).value);
	EXPECT_EQ(-5, readOne<int32_t>("<v> -5</v>", 7).value);
	EXPECT_EQ(0, readOne<int32_t>("<v>abc</v>", 7).value);
	EXPECT_EQ(0, readOne<int32_t>("<v/>", 7).value);
	// Too large for 32 bits: the result is 0, neither the nearest limit nor the wrapped low bits.
	EXPECT_EQ(0, readOne<int32_t>("<v>99999999999</v>", 7).value);
	EXPECT_EQ(INT32_MIN, readOne<int32_t>("<v>-2147483648</v>").value);
	// Types of 8 and 16 bits wrap instead: 300 - 256 is 44, and further down 70000 - 65536 is 4464
	// and 65535 becomes -1.
	EXPECT_EQ(44, readOne<int8_t>("<v>300</v>").value);
	EXPECT_EQ(-3, readOne<int8_t>("<v>-3</v>").value);
	EXPECT_EQ(200, readOne<uint8_t>("<v>200</v>").value);
	EXPECT_EQ(-1, readOne<int16_t>("<v>65535</v>").value);
	EXPECT_EQ(4464, readOne<uint16_t>("<v>70000</v>").value);
	EXPECT_EQ(65535, readOne<uint16_t>("<v>-1</v>").value);
	EXPECT_EQ(UINT32_MAX, readOne<uint32_t>("<v>4294967295</v>").value);
	EXPECT_EQ(0u, readOne<uint32_t>("<v>4294967296</v>", 7).value);
	// The lowest value has to be read with its sign, because its magnitude alone does not fit into
	// int64_t.
	EXPECT_EQ(INT64_MIN, readOne<int64_t>("<v>-9223372036854775808</v>").value);
	// One above the largest int64_t. Wrapping would give INT64_MIN, so the 0 shows that the
	// overflow was noticed.
	EXPECT_EQ(0, readOne<int64_t>("<v>9223372036854775808</v>", 7).value);
	EXPECT_EQ(UINT64_MAX, readOne<uint64_t>("<v>18446744073709551615</v>").value);
	EXPECT_EQ(0u, readOne<uint64_t>("<v>18446744073709551616</v>", 7).value);
	// A leading plus sign is accepted, and reading stops at the x.
	EXPECT_EQ(12u, readOne<uint64_t>("<v>+12x</v>").value);
}

TEST(XmlDeserializerTest, FloatsWithoutANumberAreNaN)
{
	// NaN compares unequal even to itself, so these checks need isnan and not EXPECT_EQ.
	EXPECT_TRUE(std::isnan(readOne<float>("<v>abc</v>").value));
	EXPECT_TRUE(std::isnan(readOne<float>("<v/>").value));
	EXPECT_TRUE(std::isnan(readOne<double>("<v>abc</v>").value));
	EXPECT_TRUE(std::isnan(readOne<SimdScalar>("<v>x1</v>").value.get()));
	// The read still counts as successful, so a caller finds out about missing numbers only by
	// testing for NaN.
	EXPECT_TRUE(readOne<float>("<v>abc</v>").read);

	EXPECT_EQ(12.0f, readOne<float>("<v>12abc</v>").value);
	EXPECT_EQ(1.5f, readOne<float>("<v> 1.5</v>").value);
	EXPECT_EQ(FLT_MAX, readOne<float>("<v>3.4028235e+38</v>").value);
	EXPECT_EQ(-FLT_MAX, readOne<float>("<v>-3.4028235e+38</v>").value);
	EXPECT_EQ(-INFINITY, readOne<float>("<v>-inf</v>").value);
	EXPECT_EQ(0.123457f, readOne<float>("<v>0.123457</v>").value);
	EXPECT_EQ(1e300, readOne<double>("<v>1e+300</v>").value);
	EXPECT_EQ(-2.25f, readOne<SimdScalar>("<v>-2.25</v>").value.get());
}

TEST(XmlDeserializerTest, ListsOfNumbers)
{
	// Values that no row contains, so a list that fails can be seen to leave all four components
	// alone, even when its first numbers were readable.
	const Vector4 unchanged(9.0f, 9.0f, 9.0f, 9.0f);
	// The rows fix these rules: commas before the first number are skipped, one comma after the
	// last is ignored, an empty place between numbers counts as 0, and the count has to match
	// exactly. "1,2,3,4,," fails because its second trailing comma makes a fifth place. Unlike a
	// single float, an entry that is no number gives 0 and not NaN.
	const struct
	{
		const char* text;
		bool read;
		Vector4 expected;
	} cases[] = {
		{ "1,2,3,4", true, Vector4(1, 2, 3, 4) },
		{ "\n\t\t1 ,\n\t\t2,\t3\r\n, 4\n\t", true, Vector4(1, 2, 3, 4) },
		{ "1, 2, 3", false, unchanged },
		{ "1, 2, 3, 4, 5", false, unchanged },
		{ "1,,3,4", true, Vector4(1, 0, 3, 4) },
		{ "1,2,3,4,", true, Vector4(1, 2, 3, 4) },
		{ "1,2,3,4,,", false, unchanged },
		{ "1,2,3,4, x", false, unchanged },
		{ ",,1,2,3,4", true, Vector4(1, 2, 3, 4) },
		{ "", false, unchanged },
		{ ",,,", false, unchanged },
		{ "a,b,c,d", true, Vector4(0, 0, 0, 0) },
		{ "-3.4028235e+38, 1e+20, 0.5, -0", true, Vector4(-FLT_MAX, 1e20f, 0.5f, 0) },
	};
	for (const auto& c : cases)
	{
		const auto result = readOne<Vector4>(std::string("<v>") + c.text + "</v>", unchanged);
		EXPECT_EQ(c.read, result.read) << c.text;
		EXPECT_EQ(c.expected, result.value) << c.text;
	}

	EXPECT_EQ(Vector2(1.5f, -2), readOne<Vector2>("<v>1.5, -2</v>").value);
	EXPECT_EQ(Quaternion(0, 0, 0.6f, 0.8f), readOne<Quaternion>("<v>0, 0, 0.6, 0.8</v>").value);
	EXPECT_EQ(Matrix33(1, 2, 3, 4, 5, 6, 7, 8, 9), readOne<Matrix33>("<v>\n1, 2, 3,\n4, 5, 6,\n7, 8, 9\n</v>").value);
	// Eight numbers for nine places: refused, not filled up with zeros.
	EXPECT_FALSE(readOne<Matrix33>("<v>1, 2, 3, 4, 5, 6, 7, 8</v>").read);
	// Line k holds component k of each stored vector.
	EXPECT_EQ(Matrix44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16),
		readOne<Matrix44>("<v>1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16</v>").value);
	// Fractions are dropped and the low 8 bits kept.
	EXPECT_EQ(ColorRgba8(255, 128, 255, 0), readOne<ColorRgba8>("<v>255, 128.9, -1, 256</v>").value);
	EXPECT_FALSE(readOne<ColorRgba8>("<v>1, 2, 3</v>").read);
}

TEST(XmlDeserializerTest, TextsGuidsAndPaths)
{
	EXPECT_EQ(L"a <b> & \"c\"", readOne<std::wstring>("<v>a &lt;b&gt; &amp; &quot;c&quot;</v>").value);
	EXPECT_EQ(L"", readOne<std::wstring>("<v/>", L"old").value);
	// Text of blanks alone reads like an empty element: the old text is replaced by an empty one.
	EXPECT_EQ(L"", readOne<std::wstring>("<v>  \n\t </v>", L"old").value);
	// A character beyond 16 bits arrives as two units: 0x1F600 becomes 0xD83D and 0xDE00.
	EXPECT_EQ((std::wstring{ L'a', wchar_t(0xD83D), wchar_t(0xDE00) }), readOne<std::wstring>("<v>a&#x1F600;</v>").value);
	// A narrow string gets one byte per character: the two UTF-8 bytes C3 A9 become E9, and the
	// euro sign, which has no such byte here, becomes a question mark.
	EXPECT_EQ("caf\xE9?", readOne<std::string>("<v>caf\xC3\xA9\xE2\x82\xAC</v>").value);
	EXPECT_EQ(L"C:/R&D/a.txt", readOne<Path>("<v>C:/R&amp;D/a.txt</v>").value.getText());

	const Guid guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
	// Lower-case digits have to give the same GUID as the upper-case ones above.
	const auto read = readOne<Guid>("<v>{01234567-89ab-cdef-0123-456789abcdef}</v>");
	EXPECT_TRUE(read.read);
	EXPECT_EQ(guid, read.value);
	EXPECT_TRUE(read.value.isValid());
	// The second text has 11 digits in its last group instead of 12. Both fail and leave the
	// earlier GUID in place.
	for (const char* bad : { "<v>nonsense</v>", "<v>{01234567-89AB-CDEF-0123-456789ABCDE}</v>" })
	{
		const auto failed = readOne<Guid>(bad, guid);
		EXPECT_FALSE(failed.read) << bad;
		EXPECT_EQ(guid, failed.value) << bad;
	}

	// Empty is the form of an invalid GUID; all zeros stays a valid one.
	for (const char* empty : { "<v/>", "<v></v>" })
	{
		// Starts from a valid GUID, so the checks show that an empty element overwrites it.
		const auto invalid = readOne<Guid>(empty, guid);
		EXPECT_TRUE(invalid.read) << empty;
		EXPECT_FALSE(invalid.value.isValid()) << empty;
		EXPECT_TRUE(invalid.value.isNull()) << empty;
	}
	const auto zeros = readOne<Guid>("<v>{00000000-0000-0000-0000-000000000000}</v>");
	EXPECT_TRUE(zeros.read);
	EXPECT_TRUE(zeros.value.isValid());
}

TEST(XmlDeserializerTest, DataBlocks)
{
	// Covers line breaks around the data, a buffer of exactly the right size, no data, a buffer
	// one byte too small and a child element in place of text.
	const struct
	{
		const char* element;
		uint32_t capacity;
		bool read;
		std::vector<uint8_t> bytes;
	} cases[] = {
		{ "<v>\r\nAQID\r\n</v>", 8, true, { 1, 2, 3 } },
		{ "<v>AQID</v>", 3, true, { 1, 2, 3 } },
		{ "<v/>", 8, true, {} },
		{ "<v>AQID</v>", 2, false, { 9, 9 } },
		{ "<v><x/></v>", 8, false, { 9, 9, 9, 9, 9, 9, 9, 9 } },
	};
	for (const auto& c : cases)
	{
		XmlDeserializer reader(streamOver(Declaration + c.element));
		uint8_t buffer[8];
		// A known filling, so the rows that fail can show that no byte was written.
		std::memset(buffer, 9, sizeof(buffer));
		// Goes in as the room available and comes out as the number of bytes read; a failed read
		// leaves it at the capacity.
		uint32_t size = c.capacity;
		EXPECT_EQ(c.read, reader >> DataMember(L"v", buffer, size)) << c.element;
		EXPECT_EQ(c.read ? uint32_t(c.bytes.size()) : c.capacity, size) << c.element;
		// Looks only at as many bytes as the row lists: two for the buffer that is too small, none
		// for the empty element.
		EXPECT_EQ(c.bytes, std::vector<uint8_t>(buffer, buffer + c.bytes.size())) << c.element;
	}
}

TEST(XmlDeserializerTest, ArraysTakeOnlyTheirItems)
{
	XmlDeserializer reader(streamOver(Declaration +
		"<v>\r\n"
		"\t<item>1</item>\r\n"
		"\t<other><item>99</item></other>\r\n"
		"\t<item>2</item>\r\n"
		"\t<item/>\r\n"
		"</v>\r\n"));
	// The two old entries have to disappear: the list is replaced, not extended.
	std::vector<int32_t> list = { 5, 5 };
	EXPECT_TRUE(reader >> VectorMember<int32_t>(L"v", list));
	// The 99 is missing because its item lies inside another element, while the empty item counts
	// and reads as 0.
	EXPECT_EQ((std::vector<int32_t>{ 1, 2, 0 }), list);
}

TEST(XmlDeserializerTest, MissingMemberIsNotTakenFromAnotherObject)
{
	// The top-level object lacks "value"; its inner object has one, and members follow.
	const std::string document = Declaration +
		"<object type=\"test.xml.Tolerant\">\r\n"
		"\t<first>1</first>\r\n"
		"\t<inner type=\"test.xml.Tolerant\">\r\n"
		"\t\t<first>2</first>\r\n"
		"\t\t<value>20</value>\r\n"
		"\t\t<inner/>\r\n"
		"\t\t<last>21</last>\r\n"
		"\t</inner>\r\n"
		"\t<unknown><value>30</value></unknown>\r\n"
		"\t<last>3</last>\r\n"
		"</object>\r\n";
	Ref<Tolerant> read = readXml<Tolerant>(document);
	ASSERT_TRUE(read);
	EXPECT_TRUE(read->firstRead);
	EXPECT_EQ(1, read->first);
	// Both the inner object's 20 and the 30 inside the unknown element are near enough to be taken
	// by mistake. The member has to stay unread and keep its -1.
	EXPECT_FALSE(read->valueRead);
	EXPECT_EQ(-1, read->value);
	EXPECT_TRUE(read->innerRead);
	ASSERT_TRUE(read->inner);
	EXPECT_EQ(20, read->inner->value);
	EXPECT_EQ(21, read->inner->last);
	// A missing member and an unknown element before it must not stop later members from being
	// found.
	EXPECT_TRUE(read->lastRead);
	EXPECT_EQ(3, read->last);
}

TEST(XmlDeserializerTest, MissingMemberOfAStrictClassFailsTheRead)
{
	LogCapture errors(log::error);
	// Node needs "children"; an element of that name inside the next object is not it.
	const std::string document = Declaration +
		"<object type=\"test.xml.Node\" version=\"2\">\r\n"
		"\t<value>1</value>\r\n"
		"\t<next type=\"test.xml.Node\" version=\"2\">\r\n"
		"\t\t<value>2</value>\r\n"
		"\t\t<next/>\r\n"
		"\t\t<children/>\r\n"
		"\t\t<label>inner</label>\r\n"
		"\t</next>\r\n"
		"\t<label>outer</label>\r\n"
		"</object>\r\n";
	EXPECT_FALSE(readXml(document));
	// The missing member logs no line of its own; the one line comes from the object that failed
	// because of it.
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to serialize object of type \"test.xml.Node\"" }), errors.lines());
	Node::breakCycles();
}

TEST(XmlDeserializerTest, VersionComesFromTheElement)
{
	const std::string document = Declaration +
		"<object type=\"test.xml.VersionProbe\" version=\"3\">\r\n"
		"\t<inner type=\"test.xml.VersionProbe\">\r\n"
		"\t\t<inner/>\r\n"
		"\t</inner>\r\n"
		"</object>\r\n";
	Ref<VersionProbe> read = readXml<VersionProbe>(document);
	ASSERT_TRUE(read);
	EXPECT_EQ(3, read->seen);
	ASSERT_TRUE(read->inner);
	// Without a version attribute the version is 0; the 3 of the enclosing object is not
	// inherited.
	EXPECT_EQ(0, read->inner->seen);
}

TEST(XmlDeserializerTest, ReferenceGivesTheObjectReadAtThatPath)
{
	// An index in a path counts from 0, and a name without one means the first such element. So
	// item[1] is the second item, the Node, and plain "item" is the empty first one.
	const std::string document = Declaration +
		"<object type=\"test.xml.Node\" version=\"2\">\r\n"
		"\t<value>1</value>\r\n"
		"\t<next/>\r\n"
		"\t<children>\r\n"
		"\t\t<item/>\r\n"
		"\t\t<item type=\"test.xml.Node\" version=\"2\">\r\n"
		"\t\t\t<value>2</value>\r\n"
		"\t\t\t<next ref=\"/object\"/>\r\n"
		"\t\t\t<children/>\r\n"
		"\t\t\t<label/>\r\n"
		"\t\t</item>\r\n"
		"\t\t<item ref=\"/object/children/item[1]\"/>\r\n"
		"\t\t<item ref=\"/object/children/item\"/>\r\n"
		"\t</children>\r\n"
		"\t<label/>\r\n"
		"</object>\r\n";
	Ref<Node> read = readXml<Node>(document);
	ASSERT_TRUE(read);
	ASSERT_EQ(4u, read->children.size());
	EXPECT_FALSE(read->children[0]);
	ASSERT_TRUE(read->children[1]);
	EXPECT_EQ(read->children[1], read->children[2]);
	// Refers to an element that held null, so the result is null as well and the read still
	// succeeds.
	EXPECT_FALSE(read->children[3]);
	EXPECT_EQ(read.ptr(), read->children[1]->next.ptr());
	// The child's next points back to the top object, which holds the child in turn. The two would
	// keep each other alive without this call.
	Node::breakCycles();
}

// The errors are the complete log expected for the document, in order; an empty list means that it
// fails silently.
struct Malformed
{
	const char* what;
	std::string document;
	std::vector<std::wstring> errors;
};

TEST(XmlDeserializerTest, MalformedInputFailsWithItsLine)
{
	const std::wstring noParse = L"XML parse error";
	const std::wstring noObject = L"Invalid response from parser when entering element \"object\"";
	// Errors run from the inside out: the cause comes first, then the object that failed because
	// of it. Input that breaks before the top element logs two lines, the parse error and the
	// failed entry into "object". A different top element is refused without any line.
	const Malformed cases[] = {
		{ "empty stream", "", { noParse, noObject } },
		{ "not XML", "\x01\x02garbage", { noParse, noObject } },
		{ "cut in the middle", Declaration + "<object type=\"test.xml.Node\" version=\"2\">\r\n\t<value>1</value>\r\n\t<ne",
			{ noParse, L"Invalid response from parser when entering element \"next\"", L"Unable to serialize object of type \"test.xml.Node\"" } },
		{ "cut after the text", Declaration + "<object type=\"test.xml.Leaf\"><weight>1</weight>", { noParse } },
		{ "other top-level element", Declaration + "<thing type=\"test.xml.Leaf\"><weight>1</weight></thing>", {} },
		{ "unknown type", Declaration + "<object type=\"test.xml.Nothing\"/>", { L"No such type, \"test.xml.Nothing\"" } },
		{ "abstract type", Declaration + "<object type=\"test.xml.Unmakeable\"/>", { L"Unable to instanciate type \"test.xml.Unmakeable\"" } },
		{ "not serializable", Declaration + "<object type=\"test.xml.Plain\"/>",
			{ L"Unable to serialize \"object\"; type \"test.xml.Plain\" is not of type \"korvane.ISerializable\"" } },
		{ "unknown reference", Declaration + "<object ref=\"/elsewhere\"/>", { L"No such reference, \"/elsewhere\"" } },
		{ "nested unknown type", Declaration + "<object type=\"test.xml.VersionProbe\"><inner type=\"x.Y\"/></object>",
			{ L"No such type, \"x.Y\"", L"Unable to serialize object of type \"test.xml.VersionProbe\"" } },
		{ "object of the wrong class", Declaration + "<object type=\"test.xml.VersionProbe\"><inner type=\"test.xml.Leaf\"><weight>1</weight></inner></object>",
			{ L"Unable to serialize \"inner\"; type \"test.xml.Leaf\" is not of type \"test.xml.VersionProbe\"", L"Unable to serialize object of type \"test.xml.VersionProbe\"" } },
		{ "unknown encoding", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><object/>", { noParse, noObject } },
	};
	for (const Malformed& c : cases)
	{
		// Created anew for each row, so its lines belong to this document alone.
		LogCapture errors(log::error);
		EXPECT_FALSE(readXml(c.document)) << c.what;
		EXPECT_EQ(c.errors, errors.lines()) << c.what;
	}
}

// A compound member whose members the test passes.
class Compound : public CompositeMember
{
public:
	Compound(const wchar_t* name, std::function<bool(ISerializer&)> members) : CompositeMember(name, true), m_members(std::move(members)) {}

	// What the passed function returns is the result of the whole compound, so a test decides
	// which failed members count.
	bool serialize(ISerializer& s) const override { return m_members(s); }

private:
	std::function<bool(ISerializer&)> m_members;
};

TEST(XmlDeserializerTest, ReferenceToAnObjectOfAnotherClassFails)
{
	XmlDeserializer reader(streamOver(Declaration +
		"<r>\r\n"
		"\t<a type=\"test.xml.Leaf\" version=\"1\"><weight>4</weight></a>\r\n"
		"\t<b ref=\"/r/a\"/>\r\n"
		"\t<c ref=\"/r/a\"/>\r\n"
		"</r>\r\n"));
	LogCapture errors(log::error);
	Ref<Leaf> a;
	Ref<VersionProbe> b;
	Ref<Leaf> c;
	// Starts as true, so the false expected below can only come from the read.
	bool readB = true;
	// The result of b is left out of the returned value. The outer read can then succeed, which
	// shows that a refused reference does not keep c from being read.
	EXPECT_TRUE(reader >> Compound(L"r", [&](ISerializer& s) {
		const bool readA = s >> ObjectRefMember<Leaf>(L"a", a);
		readB = s >> ObjectRefMember<VersionProbe>(L"b", b);
		return readA && (s >> ObjectRefMember<Leaf>(L"c", c));
	}));
	EXPECT_FALSE(readB);
	EXPECT_FALSE(b);
	ASSERT_TRUE(a);
	EXPECT_EQ(4, a->weight);
	// Both references name the same element, so a and c have to be one object; only the class
	// asked for made b fail.
	EXPECT_EQ(a, c);
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to serialize \"b\"; type \"test.xml.Leaf\" is not of type \"test.xml.VersionProbe\"" }), errors.lines());
}

TEST(XmlDeserializerTest, DirectionIsRead)
{
	XmlDeserializer reader(streamOver(Declaration + "<object/>"));
	EXPECT_EQ(Direction::Read, reader.getDirection());
	// A reader refuses to write and reports that by returning false.
	EXPECT_FALSE(reader.writeObject(nullptr));
	// A null top-level object reads as null, successfully; nothing else tells it from failure.
	EXPECT_FALSE(reader.readObject());
}

}

}
