/*
 * Object graphs are written as XML, read back and compared member by member, in places through the
 * binary form as well; other tests feed the reader hand-written documents or give the writer a
 * stream that fills up. The serialize methods at the top belong to small probe classes that show
 * what a failed member or a version number does to the rest. Several tests also put the written
 * document before xmllint, so that a mistake shared by writer and reader can still be noticed. The
 * fixture's teardown breaks remaining cycles and expects no Node to be left alive.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/FileOutputStream.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Core/System/NativeString.h"
#include "PullParserSupport.h"
#include "XmlObjectTest.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::test
{

// The quoted name is what a document's type attribute holds, as in type="test.xml.Node", so a
// rename here breaks the hand-written documents below. Unmakeable is registered through the macro
// without a factory and takes no number.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.xml.Leaf", 1, Leaf, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.xml.Node", 2, Node, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.xml.AllKinds", 3, AllKinds, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.xml.Plain", 0, Plain, Object)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.xml.Unmakeable", Unmakeable, ISerializable)

}

namespace korvane::xml::test
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.xml.BadEnum", 0, BadEnum, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.xml.Tolerant", 0, Tolerant, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.xml.VersionProbe", 5, VersionProbe, ISerializable)

bool BadEnum::serialize(ISerializer& s)
{
	bool ok = s >> Member<int32_t>(L"before", before);
	// The member stands left of && ok, so with goOn set it is passed even after a failure, and the
	// failure is still kept. With goOn clear the first failure skips everything that follows.
	if (ok || goOn)
		ok = (s >> RefArrayMember<BadEnum>(L"nested", nested)) && ok;
	if (ok || goOn)
		ok = (s >> EnumMember<Mood>(L"mood", mood, korvane::test::MoodKeys)) && ok;
	// If mood fails with goOn set, after is still passed, but even its success leaves true &&
	// false, so the object reports the failure.
	if (ok || goOn)
		ok = (s >> Member<int32_t>(L"after", after)) && ok;
	return ok;
}

bool Tolerant::serialize(ISerializer& s)
{
	firstRead = s >> Member<int32_t>(L"first", first);
	valueRead = s >> Member<int32_t>(L"value", value);
	// inner is a Tolerant too, so the nested object runs this same method; last, coming after it,
	// shows whether reading found its place again behind the nested element.
	innerRead = s >> ObjectRefMember<Tolerant>(L"inner", inner);
	lastRead = s >> Member<int32_t>(L"last", last);
	// True whatever the flags say, so a failed member does not count as a failure of the object
	// that holds it.
	return true;
}

bool VersionProbe::serialize(ISerializer& s)
{
	// Taken before inner is passed, since a nested object runs this method again for itself; each
	// object keeps the version it saw.
	seen = s.getVersion();
	return s >> ObjectRefMember<VersionProbe>(L"inner", inner);
}

// Runs xmllint on a temporary copy of the document. The shell's && prints the marker only on exit
// status zero, and 2>&1 puts complaints into the same captured text, so a mere warning ahead of
// the marker also counts as a complaint.
std::string xmllintErrors(const std::string& document)
{
	const std::string folder = makeTempFolder();
	const std::string file = folder + "/document.xml";
	writeFile(file, document);
	// --huge lifts xmllint's own limit of 256 nested elements.
	std::string errors = runCommand("xmllint --noout --huge '" + file + "' 2>&1 && echo well-formed");
	std::remove(file.c_str());
	// std::remove deletes a directory only when it is empty, so the file has to go first.
	std::remove(folder.c_str());
	// No output at all becomes a fixed message, because an empty string would tell the caller that
	// the document is well formed.
	return errors == "well-formed\n" ? std::string() : (errors.empty() ? "xmllint failed" : errors);
}

namespace
{

class XmlObjectTest : public testing::Test
{
protected:
	// Runs after the test body's own references are gone. Nodes that refer to each other in a
	// circle keep their counts above zero, so the cycles must be broken before the check; a Node
	// still listed after that was leaked.
	void TearDown() override
	{
		Node::breakCycles();
		EXPECT_TRUE(Node::alive().empty());
	}
};

TEST_F(XmlObjectTest, EveryMemberKindReadsBackEqual)
{
	Ref<AllKinds> original = new AllKinds();
	original->fill();
	const std::string document = writeXml(original);
	EXPECT_EQ("", xmllintErrors(document));

	Ref<AllKinds> read = readXml<AllKinds>(document);
	ASSERT_TRUE(read);
	// An empty list means that no difference was found; comparing lists instead of a flag lets
	// gtest print the entries on failure.
	EXPECT_EQ(std::vector<std::wstring>(), original->differences(*read));
	// The binary form compares the two graphs byte for byte as well.
	EXPECT_EQ(writeBinary(original), writeBinary(read));
}

TEST_F(XmlObjectTest, DefaultObjectReadsBackEqual)
{
	// Empty strings, arrays, data and null references are empty-element tags.
	Ref<AllKinds> original = new AllKinds();
	// Without fill() the type member is set by hand, as in the other tests that start from a
	// default AllKinds.
	original->type = &Node::getClassTypeInfo();
	const std::string document = writeXml(original);
	EXPECT_EQ("", xmllintErrors(document));

	Ref<AllKinds> read = readXml<AllKinds>(document);
	ASSERT_TRUE(read);
	EXPECT_EQ(std::vector<std::wstring>(), original->differences(*read));
}

TEST_F(XmlObjectTest, FloatsBeyondTheIntegerRangeReadBackTheSameValue)
{
	// An empty bounding box holds the largest floats; none of these may come back changed.
	const float values[] = {
		FLT_MAX, -FLT_MAX, 3.4e38f, 1e20f, -1e20f, 4294967296.0f, 2147483648.0f, -2147483648.0f, 1.5e10f,
		std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 123456.5f, -0.5f
	};
	for (float value : values)
	{
		SCOPED_TRACE(value);
		Ref<AllKinds> original = new AllKinds();
		original->type = &Node::getClassTypeInfo();
		original->f = value;
		original->scalar = SimdScalar(value);
		// The value goes through scalar, vector, quaternion, matrix and range members, partly with
		// its sign turned, since each kind may be formatted by code of its own.
		original->v4 = Vector4(value, -value, value, 1.0f);
		original->v2 = Vector2(-value, value);
		original->q = Quaternion(value, 0.0f, 0.0f, 1.0f);
		original->m33 = Matrix33(value, 0, 0, 0, -value, 0, 0, 0, 1);
		original->m44 = Matrix44(value, 0, 0, 0, 0, -value, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
		original->rangeLow = -value;
		original->rangeHigh = value;
		// Takes the double far past the float range as well: 1e20 becomes 1e290, which is still
		// finite, while FLT_MAX becomes about 3.4e308, past the largest double of about 1.8e308,
		// so d is then infinity.
		original->d = double(value) * 1e270;

		const std::string document = writeXml(original);
		Ref<AllKinds> read = readXml<AllKinds>(document);
		ASSERT_TRUE(read);
		EXPECT_EQ(std::vector<std::wstring>(), original->differences(*read));
	}
}

TEST_F(XmlObjectTest, IntegerLimitsReadBackEqual)
{
	Ref<AllKinds> original = new AllKinds();
	original->type = &Node::getClassTypeInfo();
	// The same object is refilled on the second pass; i8 goes out as 127 and then as -128. The
	// signed minimum is the harder case, because its magnitude does not fit the type: code that
	// read 128 first and negated it afterwards would overflow.
	for (bool low : { false, true })
	{
		original->i8 = low ? INT8_MIN : INT8_MAX;
		original->u8 = low ? 0 : UINT8_MAX;
		original->i16 = low ? INT16_MIN : INT16_MAX;
		original->u16 = low ? 0 : UINT16_MAX;
		original->i32 = low ? INT32_MIN : INT32_MAX;
		original->u32 = low ? 0 : UINT32_MAX;
		original->i64 = low ? INT64_MIN : INT64_MAX;
		original->u64 = low ? 0 : UINT64_MAX;
		Ref<AllKinds> read = readXml<AllKinds>(writeXml(original));
		ASSERT_TRUE(read);
		EXPECT_EQ(std::vector<std::wstring>(), original->differences(*read)) << "low " << low;
	}
}

TEST_F(XmlObjectTest, TextThatXmlCannotHoldAsItIsReadsBack)
{
	// U+1F600 as a surrogate pair, one UTF-16 unit in each wide element: 0x1F600 - 0x10000 is
	// 0xF600, whose upper ten bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
	// The zero ends the string.
	const wchar_t emoji[] = { 0xD83D, 0xDE00, 0 };
	const struct
	{
		std::wstring text;
		// Differs from text where the text is normalised: 0x10FFFF in one element comes back as
		// the pair 0xDBFF, 0xDFFF, and 0x110000, past the last code point, as U+FFFD.
		std::wstring expected;
	} cases[] = {
		{ std::wstring(L"smile ") + emoji + L" end", std::wstring(L"smile ") + emoji + L" end" },
		{ emoji, emoji },
		// A code point in one wide element (a wide literal here) is the same character: its pair.
		{ std::wstring(L"a") + wchar_t(0x1F600) + L"b", std::wstring(L"a") + emoji + L"b" },
		{ std::wstring(1, wchar_t(0x10FFFF)), std::wstring{ wchar_t(0xDBFF), wchar_t(0xDFFF) } },
		{ std::wstring(L"a") + wchar_t(0x110000), std::wstring(L"a") + wchar_t(0xFFFD) },
		{ L"x ]]> y ]] > ]]]>", L"x ]]> y ]] > ]]]>" },
		{ L"&amp; <![CDATA[ x ]]>", L"&amp; <![CDATA[ x ]]>" },
		{ std::wstring(L"accents \u00E9\u20AC"), std::wstring(L"accents \u00E9\u20AC") },
		// Not representable in XML 1.0: lone surrogates and control characters become U+FFFD.
		{ std::wstring(L"a") + wchar_t(0xD800) + L"b", std::wstring(L"a") + wchar_t(0xFFFD) + L"b" },
		{ std::wstring(L"a") + wchar_t(0xDC00), std::wstring(L"a") + wchar_t(0xFFFD) },
		{ std::wstring(L"bell") + wchar_t(7) + L"!", std::wstring(L"bell") + wchar_t(0xFFFD) + L"!" },
		{ std::wstring(L"z") + wchar_t(0xFFFF), std::wstring(L"z") + wchar_t(0xFFFD) },
	};
	for (const auto& c : cases)
	{
		Ref<AllKinds> original = new AllKinds();
		original->type = &Node::getClassTypeInfo();
		// One text goes through three members, as each may be escaped in its own way; the second
		// copy in words shows that the first item ended where it should.
		original->wide = c.text;
		original->verbatim = c.text;
		original->words = { c.text, c.text };
		const std::string document = writeXml(original);
		EXPECT_EQ("", xmllintErrors(document)) << document;

		Ref<AllKinds> read = readXml<AllKinds>(document);
		ASSERT_TRUE(read) << document;
		EXPECT_EQ(c.expected, read->wide);
		EXPECT_EQ(c.expected, read->verbatim);
		EXPECT_EQ((std::vector<std::wstring>{ c.expected, c.expected }), read->words);
	}
}

TEST_F(XmlObjectTest, GraphWithSharedReferencesAndCyclesRoundTrips)
{
	// root -> a, b; a.next = b (shared), b.next = root (cycle to the top), c refers to itself.
	Ref<Node> root = new Node(1);
	Ref<Node> a = new Node(2);
	Ref<Node> b = new Node(3);
	Ref<Node> c = new Node(4);
	root->label = L"root";
	root->children.push_back(a);
	root->children.push_back(b);
	// The null entry must keep its place: it puts c at index 3 and the second a at index 4, which
	// the checks below rely on.
	root->children.push_back(nullptr);
	root->children.push_back(c);
	root->children.push_back(a);
	a->next = b;
	b->next = root;
	c->next = c;
	c->children.push_back(root);

	const std::string document = writeXml(root);
	EXPECT_EQ("", xmllintErrors(document));

	Ref<Node> read = readXml<Node>(document);
	ASSERT_TRUE(read);
	ASSERT_EQ(5u, read->children.size());
	Node* ra = read->children[0];
	Node* rb = read->children[1];
	Node* rc = read->children[3];
	ASSERT_TRUE(ra && rb && rc);
	EXPECT_EQ(L"root", read->label);
	EXPECT_EQ(1, read->value);
	EXPECT_EQ(2, ra->value);
	EXPECT_EQ(3, rb->value);
	EXPECT_EQ(4, rc->value);
	EXPECT_FALSE(read->children[2]);
	// Compares addresses, not values: an equal copy would pass a value check, although the shared
	// reference had been split in two.
	EXPECT_EQ(ra, read->children[4].ptr());
	EXPECT_EQ(rb, ra->next.ptr());
	EXPECT_EQ(read.ptr(), rb->next.ptr());
	EXPECT_EQ(rc, rc->next.ptr());
	ASSERT_EQ(1u, rc->children.size());
	EXPECT_EQ(read.ptr(), rc->children[0].ptr());
	EXPECT_EQ(writeBinary(root), writeBinary(read));
}

TEST_F(XmlObjectTest, DeeplyNestedObjectsRoundTrip)
{
	Ref<Node> root = new Node(0);
	Node* at = root;
	// Each node hangs inside the one before it, so the XML nests 300 objects deep. The raw pointer
	// owns nothing; root keeps the chain alive through next.
	for (int32_t i = 1; i < 300; ++i)
	{
		at->next = new Node(i);
		at = at->next;
	}
	const std::string document = writeXml(root);
	EXPECT_EQ("", xmllintErrors(document));

	Ref<Node> read = readXml<Node>(document);
	ASSERT_TRUE(read);
	int32_t count = 0;
	for (Node* node = read; node; node = node->next)
		EXPECT_EQ(count++, node->value);
	// The loop ends at the first null next, so a chain cut short would pass each check inside it
	// and is caught only by this count.
	EXPECT_EQ(300, count);
}

TEST_F(XmlObjectTest, ManyItemsRoundTrip)
{
	// More events than the pull parser's ring holds at once.
	Ref<AllKinds> original = new AllKinds();
	original->type = &Node::getClassTypeInfo();
	// The numbers run from -1000 to 33993 (4999 * 7 - 1000) and the word lengths cycle from 0 to
	// 12, so every thirteenth word is empty and must still keep its place.
	for (int32_t i = 0; i < 5000; ++i)
	{
		original->list.push_back(i * 7 - 1000);
		original->words.push_back(std::wstring(size_t(i % 13), L'w'));
	}
	Ref<AllKinds> read = readXml<AllKinds>(writeXml(original));
	ASSERT_TRUE(read);
	EXPECT_EQ(original->list, read->list);
	EXPECT_EQ(original->words, read->words);
}

TEST_F(XmlObjectTest, OlderVersionReadsWithoutItsLaterMembers)
{
	// Written by version 1 of Node, before "label" existed; its objects carry version 1.
	const std::string document = Declaration +
		"<object type=\"test.xml.Node\" version=\"1\">\r\n"
		"\t<value>5</value>\r\n"
		"\t<next type=\"test.xml.Node\" version=\"1\">\r\n"
		"\t\t<value>6</value>\r\n"
		"\t\t<next/>\r\n"
		"\t\t<children/>\r\n"
		"\t</next>\r\n"
		"\t<children/>\r\n"
		"</object>\r\n";
	Ref<Node> read = readXml<Node>(document);
	ASSERT_TRUE(read);
	EXPECT_EQ(5, read->value);
	// The document has no label element, so the member stays as a fresh Node has it and the read
	// still succeeds.
	EXPECT_EQ(L"", read->label);
	ASSERT_TRUE(read->next);
	EXPECT_EQ(6, read->next->value);
}

TEST_F(XmlObjectTest, NewerDataReadsWithItsUnknownMembersSkipped)
{
	// A later version added members in between and after; elements named like ours inside them
	// must not be taken for ours.
	const std::string document = Declaration +
		"<object type=\"test.xml.Node\" version=\"9\">\r\n"
		"\t<value>5</value>\r\n"
		"\t<extra>\r\n"
		"\t\t<next type=\"test.xml.Node\"><value>66</value></next>\r\n"
		"\t\t<children><item/></children>\r\n"
		"\t</extra>\r\n"
		"\t<next/>\r\n"
		"\t<children/>\r\n"
		"\t<label>new</label>\r\n"
		"\t<colour>1, 2, 3, 4</colour>\r\n"
		"</object>\r\n";
	Ref<Node> read = readXml<Node>(document);
	ASSERT_TRUE(read);
	EXPECT_EQ(5, read->value);
	// Had the reader taken the elements inside extra, next would hold a Node with value 66 and
	// children one item.
	EXPECT_FALSE(read->next);
	EXPECT_EQ(0u, read->children.size());
	EXPECT_EQ(L"new", read->label);
}

TEST_F(XmlObjectTest, FailingStreamMakesTheWriteFail)
{
	// A stream that takes the first bytes and then no more, like a full disk.
	class FullStream : public DynamicMemoryStream
	{
	public:
		int32_t write(const void* block, int32_t count) override
		{
			// A block is taken whole or refused whole: with 40 bytes stored, 30 more are refused,
			// yet a later 20 would still fit, so the writer has to remember the first refusal.
			if (getBuffer().size() + size_t(count) > 64)
				return 0;
			return DynamicMemoryStream::write(block, count);
		}
	};

	Ref<AllKinds> object = new AllKinds();
	object->fill();
	LogCapture errors(log::error);
	Ref<FullStream> stream = new FullStream();
	XmlSerializer serializer(stream);
	EXPECT_FALSE(serializer.writeObject(object));
	// Comparing the full list also demands that the failure is logged once, not again for each
	// further write.
	EXPECT_EQ((std::vector<std::wstring>{ L"XML serialization failed; unable to write to the stream" }), errors.lines());

	// The text output keeps the failure for whoever writes through it.
	Ref<FullStream> other = new FullStream();
	FileOutputStream output(other, new Utf8Encoding());
	output << L"fits";
	EXPECT_FALSE(output.hasFailed());
	output << std::wstring(100, L'x');
	EXPECT_TRUE(output.hasFailed());
	// A single character is small enough to fit, but a failure once noted must not be cleared by a
	// later write.
	output << L"y";
	EXPECT_TRUE(output.hasFailed());
}

}

}
