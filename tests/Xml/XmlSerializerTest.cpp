/*
 * Writes objects through XmlSerializer into memory and compares the whole document, down to tabs
 * and line ends, with the expected text. Writer turns a lambda into a serializable object, so a
 * table row needs only the members to write and the lines they should give; writerDocument adds
 * the declaration and the root element around them. Versions, references and failures are tested
 * with object types that have fixed members. Tests that expect a failure build the stream and
 * serializer themselves, to check both the false result and what was written up to then.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <functional>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/VectorMember.h"
#include "PullParserSupport.h"
#include "XmlObjectTest.h"
#include "Xml/XmlSerializer.h"

namespace korvane::xml::test
{

// Passes whatever members the test gives it; only written, so it needs no factory.
class Writer : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	explicit Writer(std::function<bool(ISerializer&)> members) : m_members(std::move(members)) {}

	// The lambda's result is passed on unchanged, so a member that fails makes the whole object
	// fail.
	bool serialize(ISerializer& s) override { return m_members(s); }

private:
	// Runs when the object is written, not when the Writer is made, so whatever a lambda captures
	// by reference must still be alive then.
	std::function<bool(ISerializer&)> m_members;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.xml.Writer", Writer, ISerializable)

namespace
{

// The document of a Writer holding the given member lines.
std::string writerDocument(const std::string& lines)
{
	// The lines bring their own leading tab and closing \r\n. With an empty string the start and
	// end tags still stand on two lines, which is the form of an object whose members wrote
	// nothing.
	return Declaration + "<object type=\"test.xml.Writer\">\r\n" + lines + "</object>\r\n";
}

template <typename T>
std::function<bool(ISerializer&)> one(T value)
{
	// The lambda owns a copy of the value, and mutable lets it pass that copy on as a non-const T.
	// The member is always named "v", which the expected lines rely on.
	return [value](ISerializer& s) mutable { return s >> Member<T>(L"v", value); };
}

struct Case
{
	// Takes no part in the comparison; it is printed on failure to tell which row of the loop went
	// wrong.
	const char* what;
	std::function<bool(ISerializer&)> members;
	std::string lines;
};

TEST(XmlSerializerTest, ValuesAreWrittenOnOneLineEach)
{
	// The enumeration case captures this array by reference, so it has to outlive the loop that
	// writes the cases.
	const EnumMember<Mood>::Key keys[] = { { L"Calm", Mood::Calm }, { L"Wild", Mood::Wild }, { nullptr, Mood::Calm } };
	// Fractions are rounded to six decimals without trailing zeros, so 0.1234567 gives 0.123457
	// and 0.0000001 gives 0, while very large values use an exponent. A surrogate pair becomes one
	// reference: D83D DE00 is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. Units XML can't hold, such
	// as U+0001 or a lone surrogate, each become U+FFFD, the bytes EF BF BD. An empty string and
	// an invalid guid both give <v/>.
	const Case cases[] = {
		{ "true", one(true), "\t<v>true</v>\r\n" },
		{ "false", one(false), "\t<v>false</v>\r\n" },
		{ "int8", one(int8_t(-3)), "\t<v>-3</v>\r\n" },
		{ "uint8", one(uint8_t(200)), "\t<v>200</v>\r\n" },
		{ "int16", one(int16_t(-32768)), "\t<v>-32768</v>\r\n" },
		{ "uint16", one(uint16_t(65535)), "\t<v>65535</v>\r\n" },
		{ "int32", one(int32_t(INT32_MIN)), "\t<v>-2147483648</v>\r\n" },
		{ "uint32", one(uint32_t(UINT32_MAX)), "\t<v>4294967295</v>\r\n" },
		{ "int64", one(int64_t(INT64_MIN)), "\t<v>-9223372036854775808</v>\r\n" },
		{ "uint64", one(uint64_t(UINT64_MAX)), "\t<v>18446744073709551615</v>\r\n" },
		{ "zero", one(int32_t(0)), "\t<v>0</v>\r\n" },
		{ "float 1.5", one(1.5f), "\t<v>1.5</v>\r\n" },
		{ "float 2", one(2.0f), "\t<v>2</v>\r\n" },
		{ "float 0.1", one(0.1f), "\t<v>0.1</v>\r\n" },
		{ "float six decimals", one(0.1234567f), "\t<v>0.123457</v>\r\n" },
		{ "float too small", one(0.0000001f), "\t<v>0</v>\r\n" },
		{ "float negative", one(-0.5f), "\t<v>-0.5</v>\r\n" },
		{ "float largest", one(FLT_MAX), "\t<v>3.4028235e+38</v>\r\n" },
		{ "float beyond int32", one(-1e20f), "\t<v>-1e+20</v>\r\n" },
		{ "double", one(1.0 / 3.0), "\t<v>0.333333</v>\r\n" },
		{ "double large", one(1e300), "\t<v>1e+300</v>\r\n" },
		{ "scalar", one(SimdScalar(-2.25f)), "\t<v>-2.25</v>\r\n" },
		{ "colour", one(ColorRgba8(255, 128, 0, 255)), "\t<v>255, 128, 0, 255</v>\r\n" },
		{ "vector2", one(Vector2(1.0f, -0.5f)), "\t<v>1, -0.5</v>\r\n" },
		{ "vector4", one(Vector4(1.0f, 2.0f, 3.0f, 4.5f)), "\t<v>1, 2, 3, 4.5</v>\r\n" },
		{ "quaternion", one(Quaternion(0.0f, 0.0f, 0.6f, 0.8f)), "\t<v>0, 0, 0.6, 0.8</v>\r\n" },
		{ "escaped", one(std::wstring(L"<a & \"b\" 'c'>")), "\t<v>&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;</v>\r\n" },
		{ "empty string", one(std::wstring()), "\t<v/>\r\n" },
		{ "narrow", one(std::string("caf\xE9")), "\t<v>caf\xC3\xA9</v>\r\n" },
		{ "beyond the BMP", one(std::wstring{ L'a', wchar_t(0xD83D), wchar_t(0xDE00) }), "\t<v>a&#x1F600;</v>\r\n" },
		{ "not XML", one(std::wstring{ L'a', wchar_t(1), wchar_t(0xDC00) }), "\t<v>a\xEF\xBF\xBD\xEF\xBF\xBD</v>\r\n" },
		{ "path", one(Path(L"C:/R&D/a.txt")), "\t<v>C:/R&amp;D/a.txt</v>\r\n" },
		{ "guid", one(Guid(L"{01234567-89ab-cdef-0123-456789abcdef}")), "\t<v>{01234567-89AB-CDEF-0123-456789ABCDEF}</v>\r\n" },
		{ "invalid guid", one(Guid()), "\t<v/>\r\n" },
		{ "enumeration", [&keys](ISerializer& s) { Mood mood = Mood::Wild; return s >> EnumMember<Mood>(L"v", mood, keys); }, "\t<v>Wild</v>\r\n" },
	};
	for (const Case& c : cases)
	{
		Ref<Writer> writer = new Writer(c.members);
		EXPECT_EQ(writerDocument(c.lines), writeXml(writer)) << c.what;
	}
}

TEST(XmlSerializerTest, MultiLineValues)
{
	// CDATA cannot contain "]]>", so the section is closed after "]]" and a new one opened before
	// ">"; a reader that joins both gets "a]]>b" back. Verbatim text is not indented, as added
	// tabs would become part of it. Data is Base64: bytes 1, 2, 3 split into the six-bit values 0,
	// 16, 8, 3, which are A, Q, I, D. Empty text, data and arrays all shrink to <v/>.
	const Case cases[] = {
		{ "matrix44 identity", one(Matrix44::identity()),
			"\t<v>\r\n\t\t1, 0, 0, 0, \r\n\t\t0, 1, 0, 0, \r\n\t\t0, 0, 1, 0, \r\n\t\t0, 0, 0, 1\r\n\t</v>\r\n" },
		// Line r holds component r of each stored vector.
		{ "matrix44", one(Matrix44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)),
			"\t<v>\r\n\t\t1, 5, 9, 13, \r\n\t\t2, 6, 10, 14, \r\n\t\t3, 7, 11, 15, \r\n\t\t4, 8, 12, 16\r\n\t</v>\r\n" },
		{ "matrix33", one(Matrix33(1, 2, 3, 4, 5, 6, 7, 8, 9.5f)),
			"\t<v>\r\n\t\t1, 2, 3, \r\n\t\t4, 5, 6, \r\n\t\t7, 8, 9.5\r\n\t</v>\r\n" },
		{ "verbatim", [](ISerializer& s) { std::wstring text = L"if a < b && c\n\treturn"; return s >> Member<std::wstring>(L"v", text, true); },
			"\t<v>\r\n\t<![CDATA[\r\nif a < b && c\n\treturn\r\n\t]]>\r\n\t</v>\r\n" },
		{ "verbatim closer", [](ISerializer& s) { std::wstring text = L"a]]>b"; return s >> Member<std::wstring>(L"v", text, true); },
			"\t<v>\r\n\t<![CDATA[\r\na]]]]><![CDATA[>b\r\n\t]]>\r\n\t</v>\r\n" },
		{ "empty verbatim", [](ISerializer& s) { std::wstring text; return s >> Member<std::wstring>(L"v", text, true); },
			"\t<v/>\r\n" },
		{ "data", [](ISerializer& s) { uint8_t bytes[] = { 1, 2, 3 }; uint32_t size = 3; return s >> DataMember(L"v", bytes, size); },
			"\t<v>\r\nAQID\r\n\t</v>\r\n" },
		{ "empty data", [](ISerializer& s) { uint8_t bytes[1] = {}; uint32_t size = 0; return s >> DataMember(L"v", bytes, size); },
			"\t<v/>\r\n" },
		{ "array", [](ISerializer& s) { std::vector<int32_t> list = { 1, 2 }; return s >> VectorMember<int32_t>(L"v", list); },
			"\t<v>\r\n\t\t<item>1</item>\r\n\t\t<item>2</item>\r\n\t</v>\r\n" },
		{ "empty array", [](ISerializer& s) { std::vector<int32_t> list; return s >> VectorMember<int32_t>(L"v", list); },
			"\t<v/>\r\n" },
	};
	for (const Case& c : cases)
	{
		Ref<Writer> writer = new Writer(c.members);
		EXPECT_EQ(writerDocument(c.lines), writeXml(writer)) << c.what;
	}
}

TEST(XmlSerializerTest, LongDataKeepsTheLineFeedsOfItsBase64)
{
	// 60 bytes make 80 Base64 characters with no padding, and six set bits are "/". The encoder
	// breaks after 76, leaving 4. That inner break is a bare \n, unlike the \r\n the serializer
	// puts around the value.
	std::vector<uint8_t> bytes(60, 0xFF);
	Ref<Writer> writer = new Writer([&](ISerializer& s) { uint32_t size = uint32_t(bytes.size()); return s >> DataMember(L"v", bytes.data(), size); });
	EXPECT_EQ(writerDocument("\t<v>\r\n" + std::string(76, '/') + "\n" + std::string(4, '/') + "\r\n\t</v>\r\n"), writeXml(writer));
}

TEST(XmlSerializerTest, ObjectsCarryTypeAndVersionAbove0)
{
	// At version 0 the version attribute is left out, and the null inner object becomes an empty
	// element without a type.
	Ref<Tolerant> version0 = new Tolerant();
	EXPECT_EQ(Declaration +
		"<object type=\"test.xml.Tolerant\">\r\n"
		"\t<first>-1</first>\r\n"
		"\t<value>-1</value>\r\n"
		"\t<inner/>\r\n"
		"\t<last>-1</last>\r\n"
		"</object>\r\n", writeXml(version0));

	Ref<VersionProbe> version5 = new VersionProbe();
	// The nested object states its own type and version rather than relying on those of its
	// parent.
	version5->inner = new VersionProbe();
	EXPECT_EQ(Declaration +
		"<object type=\"test.xml.VersionProbe\" version=\"5\">\r\n"
		"\t<inner type=\"test.xml.VersionProbe\" version=\"5\">\r\n"
		"\t\t<inner/>\r\n"
		"\t</inner>\r\n"
		"</object>\r\n", writeXml(version5));

	// A null root still gives a complete document, with an <object/> that has no type.
	EXPECT_EQ(Declaration + "<object/>\r\n", writeXml(nullptr));
}

TEST(XmlSerializerTest, ObjectMetAgainIsAReferenceToItsPath)
{
	{
		// Three nulls, then an object at index 3 referred to later; a child referring to its
		// parent, and one referring to the top-level object.
		Ref<Node> root = new Node(1);
		Ref<Node> a = new Node(2);
		Ref<Node> b = new Node(3);
		root->children.push_back(nullptr);
		root->children.push_back(nullptr);
		root->children.push_back(nullptr);
		// Indices start at 0 and nulls count, so this object is item[3] in each reference to it.
		// The same object at index 4 is written only as a reference.
		root->children.push_back(a);
		root->children.push_back(a);
		a->children.push_back(b);
		// Met while a's own members are still being written, so a must be known by its path before
		// they are; otherwise a and b would be written inside each other without end.
		b->next = a;
		a->next = root;

		EXPECT_EQ(Declaration +
			"<object type=\"test.xml.Node\" version=\"2\">\r\n"
			"\t<value>1</value>\r\n"
			"\t<next/>\r\n"
			"\t<children>\r\n"
			"\t\t<item/>\r\n"
			"\t\t<item/>\r\n"
			"\t\t<item/>\r\n"
			"\t\t<item type=\"test.xml.Node\" version=\"2\">\r\n"
			"\t\t\t<value>2</value>\r\n"
			"\t\t\t<next ref=\"/object\"/>\r\n"
			"\t\t\t<children>\r\n"
			"\t\t\t\t<item type=\"test.xml.Node\" version=\"2\">\r\n"
			"\t\t\t\t\t<value>3</value>\r\n"
			"\t\t\t\t\t<next ref=\"/object/children/item[3]\"/>\r\n"
			"\t\t\t\t\t<children/>\r\n"
			"\t\t\t\t\t<label/>\r\n"
			"\t\t\t\t</item>\r\n"
			"\t\t\t</children>\r\n"
			"\t\t\t<label/>\r\n"
			"\t\t</item>\r\n"
			"\t\t<item ref=\"/object/children/item[3]\"/>\r\n"
			"\t</children>\r\n"
			"\t<label/>\r\n"
			"</object>\r\n", writeXml(root));
	}
	// Called outside the block, when the local Refs are gone and the nodes are left pointing at
	// each other: root to a and back, a to b and back.
	Node::breakCycles();
}

TEST(XmlSerializerTest, FailedMemberLeavesTheDocumentWellFormed)
{
	// The nested object's enumeration has no key: its object and the array holding it are closed
	// all the same, and the owner, which goes on, writes its remaining members.
	Ref<BadEnum> top = new BadEnum();
	top->goOn = true;
	top->mood = Mood::Calm;
	// This item fails at its mood, so the expected text holds its members up to nested and neither
	// mood nor after.
	top->nested.push_back(new BadEnum());
	Ref<BadEnum> never = new BadEnum();
	never->mood = Mood::Wild;
	// Absent from the expected document, because the array stops at the failed item before it.
	top->nested.push_back(never);

	std::vector<uint8_t> bytes;
	Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
	XmlSerializer serializer(stream);
	// The owner writes all its members, yet the failure inside the nested array must still show in
	// the result.
	EXPECT_FALSE(serializer.writeObject(top));
	const std::string document(bytes.begin(), bytes.end());
	EXPECT_EQ(Declaration +
		"<object type=\"test.xml.BadEnum\">\r\n"
		"\t<before>1</before>\r\n"
		"\t<nested>\r\n"
		"\t\t<item type=\"test.xml.BadEnum\">\r\n"
		"\t\t\t<before>1</before>\r\n"
		"\t\t\t<nested/>\r\n"
		"\t\t</item>\r\n"
		"\t</nested>\r\n"
		"\t<mood>Calm</mood>\r\n"
		"\t<after>2</after>\r\n"
		"</object>\r\n", document);
	EXPECT_EQ("", xmllintErrors(document));
}

TEST(XmlSerializerTest, ObjectThatCannotBeSerializedIsNotWritten)
{
	LogCapture errors(log::error);
	Ref<Writer> writer = new Writer([](ISerializer& s) {
		Object* plain = new Plain();
		// ObjectRefMember is given a raw pointer, so this Ref keeps the object alive during the
		// call and releases it afterwards.
		Ref<Object> keep = plain;
		return s >> ObjectRefMember<>(L"v", plain, nullptr);
	});
	std::vector<uint8_t> bytes;
	Ref<IStream> stream = new DynamicMemoryStream(&bytes, false, true);
	XmlSerializer serializer(stream);
	EXPECT_FALSE(serializer.writeObject(writer));
	// The refused member leaves no trace, not even the empty <v/> that would read as null.
	EXPECT_EQ(writerDocument(""), std::string(bytes.begin(), bytes.end()));
	EXPECT_EQ((std::vector<std::wstring>{ L"Unable to serialize \"v\"; type \"test.xml.Plain\" is not of type \"korvane.ISerializable\"" }), errors.lines());
}

TEST(XmlSerializerTest, DirectionIsWrite)
{
	Ref<IStream> stream = new DynamicMemoryStream();
	XmlSerializer serializer(stream);
	EXPECT_EQ(Direction::Write, serializer.getDirection());
	// A serializer made for writing gives no object when asked to read.
	EXPECT_FALSE(serializer.readObject());
}

}

}
