/*
 * Feeds small in-memory documents to XmlPullParser and checks the order and content of the events
 * it gives. Most cases are rows in two tables: pullAll drains the parser into one string of
 * events, which is compared with the expected string. Good documents end in DocumentEnd, failing
 * ones in None plus one logged error. The later tests call next, getEvent and pushBack by hand,
 * because there the parser's state between calls is what matters.
 */
#include <string>
#include <gtest/gtest.h>
#include "Core/Io/IStream.h"
#include "PullParserSupport.h"
#include "Xml/XmlPullParser.h"

using namespace korvane;
using namespace korvane::xml;
using namespace korvane::xml::test;

namespace
{

// A document and the events it gives, as pullAll describes them.
struct EventCase
{
	const char* name;
	// Raw bytes, not characters, so a case can hold a byte order mark, Latin-1 or broken UTF-8. It
	// is built from a literal, so a zero byte would cut the document short.
	std::string document;
	std::wstring events;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EventCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const EventCase& value, std::ostream* out)
{
	*out << value.name;
}

// The result becomes part of the test's name, so each name must be unique within its table and use
// only letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<EventCase>& info)
{
	return info.param.name;
}

class PullEvents : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(PullEvents, DeliversDocumentInOrder)
{
	EXPECT_EQ(pullAll(GetParam().document), GetParam().events);
}

// Blanks are trimmed from the joined text, CDATA included, so "[ <b>&amp; ]" loses its outer
// spaces, yet a carriage return from &#13; stays. Windows-1252 bytes keep their number: 0x93 is
// expected as U+0093. Characters beyond the BMP arrive as two units: 0x10FFFF less 0x10000 is
// 0xFFFFF, whose halves of ten bits give DBFF and DFFF.
INSTANTIATE_TEST_SUITE_P(XmlPullParser, PullEvents, ::testing::Values(
	EventCase{ "EmptyElement", "<a/>", L"[ <a </a ]" },
	EventCase{ "OuterBlanksTrimmedInnerKept", "<a>  x  y \n</a>", L"[ <a Tx  y </a ]" },
	EventCase{ "WhitespaceOnlyIsNoText", "<a>\n\t</a>", L"[ <a </a ]" },
	EventCase{ "TextAroundChild", "<a>one<b/>two</a>", L"[ <a Tone <b </b Ttwo </a ]" },
	EventCase{ "NestedIndented", "<?xml version=\"1.0\"?>\r\n<a>\r\n\t<b>x</b>\r\n\t<c/>\r\n</a>\r\n",
		L"[ <a <b Tx </b <c </c </a ]" },
	EventCase{ "AttributesInOrderEntitiesResolved", "<a z=\"1\" b=\"&amp;\" c='&lt;&quot;'/>",
		L"[ <a z=1 b=& c=<\" </a ]" },
	EventCase{ "PrefixesKept", "<x:a xmlns:x=\"urn:x\" x:b=\"1\"><x:c/></x:a>",
		L"[ <x:a xmlns:x=urn:x x:b=1 <x:c </x:c </x:a ]" },
	EventCase{ "LineEndsNormalised", "<a>x\r\ny\rz</a>", L"[ <a Tx\\u000Ay\\u000Az </a ]" },
	EventCase{ "CarriageReturnNotTrimmed", "<a>&#13;x&#13;</a>", L"[ <a T\\u000Dx\\u000D </a ]" },
	EventCase{ "EntitiesInText", "<a>&lt;b&gt; &amp; &#65;&#x42;</a>", L"[ <a T<b> & AB </a ]" },
	EventCase{ "CdataKeepsMarkup", "<a><![CDATA[ <b>&amp; ]]></a>", L"[ <a T<b>&amp; </a ]" },
	EventCase{ "TextJoinedAcrossPieces", "<a>x&amp;y<![CDATA[z]]>w</a>", L"[ <a Tx&yzw </a ]" },
	EventCase{ "CommentsAndInstructionsSkipped", "<a><!-- c --><?pi x?>t</a>", L"[ <a Tt </a ]" },
	EventCase{ "NonAsciiUtf8", "<\xC3\xA9 \xCE\xA9=\"\xE2\x82\xAC\"/>", L"[ <\\u00E9 \\u03A9=\\u20AC </\\u00E9 ]" },
	EventCase{ "SurrogatePairFromUtf8", "<a>\xF0\x9F\x98\x80</a>", L"[ <a T\\uD83D\\uDE00 </a ]" },
	EventCase{ "SurrogatePairFromReference", "<a v=\"&#x10FFFF;\"/>", L"[ <a v=\\uDBFF\\uDFFF </a ]" },
	EventCase{ "Utf8ByteOrderMark", "\xEF\xBB\xBF<a>x</a>", L"[ <a Tx </a ]" },
	EventCase{ "Latin1Declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", L"[ <a T\\u00E9 </a ]" },
	EventCase{ "Windows1252Declared", "<?xml version=\"1.0\" encoding=\"Windows-1252\"?><a>\x93q\x94\xE9</a>",
		L"[ <a T\\u0093q\\u0094\\u00E9 </a ]" },
	EventCase{ "Windows1252AnyCase", "<?xml version=\"1.0\" encoding=\"wINDOWS-1252\"?><a b=\"\x80\x9F\"/>",
		L"[ <a b=\\u0080\\u009F </a ]" },
	EventCase{ "Windows1252Names", "<?xml version='1.0' encoding='windows-1252'?><\xE9 \xC0='\xFF'/>",
		L"[ <\\u00E9 \\u00C0=\\u00FF </\\u00E9 ]" }),
	caseName);

// A fixture of its own, since a TEST_P body runs for every row instantiated on its suite and these
// documents need different checks.
class PullErrors : public ::testing::TestWithParam<EventCase>
{
};

// Events before the error stay readable; no DocumentEnd follows; the error is logged once.
TEST_P(PullErrors, EndWithNoneAndLog)
{
	// Made before the parser, so that errors are captured from its construction on.
	LogCapture errors(log::error);
	XmlPullParser parser(streamOver(GetParam().document));
	EXPECT_EQ(pullAll(parser), GetParam().events);
	EXPECT_EQ(parser.next(), PullEventKind::None);
	EXPECT_EQ(parser.next(), PullEventKind::None);
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"XML parse error" });
}

// Text is delivered only once complete: "Truncated" never yields its "text". DocumentStart comes
// even for an empty document or an unknown encoding. Windows-1251 shows that a similar name is not
// taken for Windows-1252.
INSTANTIATE_TEST_SUITE_P(XmlPullParser, PullErrors, ::testing::Values(
	EventCase{ "Empty", "", L"[ -" },
	EventCase{ "WhitespaceOnly", " \n ", L"[ -" },
	EventCase{ "MismatchedTag", "<a><b>x</a>", L"[ <a <b -" },
	EventCase{ "Truncated", "<a><b>text", L"[ <a <b -" },
	EventCase{ "TwoRoots", "<a/><b/>", L"[ <a </a -" },
	EventCase{ "UndefinedEntity", "<a>&nope;</a>", L"[ <a -" },
	EventCase{ "BadUtf8", "<a>\xC3\x28</a>", L"[ <a -" },
	EventCase{ "UnknownEncoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?><a/>", L"[ -" },
	EventCase{ "NearMissOfWindows1252", "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><a/>", L"[ -" }),
	caseName);

TEST(XmlPullParser, DocumentEndRepeats)
{
	XmlPullParser parser(streamOver("<a/>"));
	EXPECT_EQ(pullAll(parser), L"[ <a </a ]");
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(parser.next(), PullEventKind::DocumentEnd);
		EXPECT_EQ(parser.getEvent().kind, PullEventKind::DocumentEnd);
	}
}

TEST(XmlPullParser, PushBackRedeliversCurrentEvent)
{
	XmlPullParser parser(streamOver("<a k=\"v\"><b/></a>"));
	ASSERT_EQ(parser.next(), PullEventKind::DocumentStart);
	ASSERT_EQ(parser.next(), PullEventKind::ElementStart);

	parser.pushBack();
	EXPECT_EQ(parser.next(), PullEventKind::ElementStart);
	EXPECT_EQ(describe(parser.getEvent()), L"<a k=v");

	// Push-backs add up: two of them make the next two calls give <a> again, and only the third
	// call moves on to <b>.
	parser.pushBack();
	parser.pushBack();
	EXPECT_EQ(parser.next(), PullEventKind::ElementStart);
	EXPECT_EQ(parser.next(), PullEventKind::ElementStart);
	EXPECT_EQ(describe(parser.getEvent()), L"<a k=v");

	EXPECT_EQ(parser.next(), PullEventKind::ElementStart);
	EXPECT_EQ(describe(parser.getEvent()), L"<b");
	// pullAll carries on from the parser's current place, so the string has no "[" and starts
	// after <b>.
	EXPECT_EQ(pullAll(parser), L"</b </a ]");
}

TEST(XmlPullParser, PushBackAfterEnds)
{
	XmlPullParser ended(streamOver("<a/>"));
	pullAll(ended);
	ended.pushBack();
	EXPECT_EQ(ended.next(), PullEventKind::DocumentEnd);

	LogCapture errors(log::error);
	XmlPullParser failed(streamOver("<a>"));
	EXPECT_EQ(pullAll(failed), L"[ <a -");
	EXPECT_EQ(failed.next(), PullEventKind::None);
}

// The first None leaves a None event current, so pushing it back gives None again, not the
// last element read before the failure.
TEST(XmlPullParser, PushBackAfterNoneGivesNone)
{
	LogCapture errors(log::error);
	XmlPullParser parser(streamOver("<a><b>"));
	ASSERT_EQ(parser.next(), PullEventKind::DocumentStart);
	ASSERT_EQ(parser.next(), PullEventKind::ElementStart);
	ASSERT_EQ(parser.next(), PullEventKind::ElementStart);
	ASSERT_EQ(parser.next(), PullEventKind::None);
	EXPECT_EQ(describe(parser.getEvent()), L"-");

	parser.pushBack();
	EXPECT_EQ(parser.next(), PullEventKind::None);
	EXPECT_EQ(describe(parser.getEvent()), L"-");
	parser.pushBack();
	parser.pushBack();
	// Two push-backs but three calls: the last one shows that None also persists once nothing is
	// pushed back.
	EXPECT_EQ(parser.next(), PullEventKind::None);
	EXPECT_EQ(parser.next(), PullEventKind::None);
	EXPECT_EQ(parser.next(), PullEventKind::None);
}

TEST(XmlPullParser, ReadsFromStreamPosition)
{
	Ref<IStream> stream = streamOver("garbage<a>x</a>");
	// Skips the 7 bytes of "garbage"; the parser must start here and not rewind the stream.
	ASSERT_EQ(stream->seek(IStream::SeekSet, 7), 7);
	XmlPullParser parser(stream);
	EXPECT_EQ(pullAll(parser), L"[ <a Tx </a ]");
}

TEST(XmlPullParser, UnreadableStreamFailsCleanly)
{
	LogCapture errors(log::error);
	Ref<IStream> stream = streamOver("<a/>");
	stream->close();
	XmlPullParser parser(stream);
	EXPECT_EQ(pullAll(parser), L"[ -");
	ASSERT_EQ(errors.lines().size(), 1u);

	XmlPullParser noStream(nullptr);
	EXPECT_EQ(pullAll(noStream), L"[ -");
	// The same capture spans both parsers, so the null stream adds the second line.
	EXPECT_EQ(errors.lines().size(), 2u);
}

}
