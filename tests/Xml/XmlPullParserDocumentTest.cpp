/*
 * XML files on disk are pulled through XmlPullParser and checked against outside tools: iconv
 * makes the other encodings, and xmllint counts the elements or confirms that a file is well
 * formed. The large document is reduced to a few counts by pullFile, while the small ones are
 * compared event by event as one string from pullAll. Each test works in its own temporary folder,
 * where convert leaves its results.
 */
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>
#include "Core/Io/AccessMode.h"
#include "Core/Io/NativeStream.h"
#include "PullParserSupport.h"
#include "Xml/XmlPullParser.h"

using namespace korvane;
using namespace korvane::xml;
using namespace korvane::xml::test;

namespace
{

// The shared MIME database: a few MB of real XML with an internal DTD, comments and
// non-ASCII text in many languages.
const char* const MimeDatabase = "/usr/share/mime/packages/freedesktop.org.xml";

class XmlDocument : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_folder = makeTempFolder();
		// A fatal failure in SetUp keeps the test body from running; with an empty folder name,
		// path() would point into the root directory.
		ASSERT_FALSE(m_folder.empty());
	}

	void TearDown() override
	{
		std::error_code error;
		// The overload with an error code does not throw, so a failed cleanup does not fail the
		// test.
		std::filesystem::remove_all(m_folder, error);
	}

	std::string path(const std::string& name) const { return m_folder + "/" + name; }

	// Converts a UTF-8 file with iconv; `bom` is written in front of the converted bytes.
	std::string convert(const std::string& source, const std::string& encoding, const std::string& bom = "")
	{
		const std::string converted = runCommand("iconv -f UTF-8 -t " + encoding + " '" + source + "'");
		// Not an ASSERT, which would need a function returning void; the test goes on and fails
		// later on the empty file too.
		EXPECT_FALSE(converted.empty()) << "iconv to " << encoding;
		// The name depends on the encoding alone, so converting twice to the same encoding within
		// one test overwrites the first result.
		const std::string target = path("converted-" + encoding + ".xml");
		writeFile(target, bom + converted);
		return target;
	}

	std::string m_folder;
};

struct Summary
{
	// The event that ended the pull: DocumentEnd after a complete document, None when the parser
	// gave up or the file could not be opened.
	PullEventKind last = PullEventKind::None;
	int elements = 0;
	int ends = 0;
	int texts = 0;
	std::wstring firstText;
};

Summary pullFile(const std::string& path)
{
	Summary summary;
	const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	EXPECT_GE(handle, 0) << path;
	if (handle < 0)
		return summary;
	XmlPullParser parser(new NativeStream(handle, OpenRead));
	for (;;)
	{
		summary.last = parser.next();
		if (summary.last == PullEventKind::ElementStart)
			++summary.elements;
		else if (summary.last == PullEventKind::ElementEnd)
			++summary.ends;
		else if (summary.last == PullEventKind::Text)
		{
			// The count is compared before it is raised, so only the first text is kept.
			if (summary.texts++ == 0)
				summary.firstText = parser.getEvent().value;
		}
		else if (summary.last != PullEventKind::DocumentStart)
			break;
	}
	return summary;
}

// The XPath expression counts the elements at every depth. Empty output gives -1, which the
// callers' check for more than 1000 turns into a failure.
int xmllintElementCount(const std::string& path)
{
	const std::string count = runCommand("xmllint --xpath 'count(//*)' '" + path + "'");
	return count.empty() ? -1 : std::stoi(count);
}

TEST_F(XmlDocument, LargeRealDocumentMatchesXmllint)
{
	if (!std::filesystem::exists(MimeDatabase))
		GTEST_SKIP() << MimeDatabase << " missing (package shared-mime-info)";
	const int expected = xmllintElementCount(MimeDatabase);
	ASSERT_GT(expected, 1000);

	const Summary summary = pullFile(MimeDatabase);
	EXPECT_EQ(summary.last, PullEventKind::DocumentEnd);
	EXPECT_EQ(summary.elements, expected);
	// An empty-element tag yields a start and an end as well, so both counts must equal the number
	// of elements.
	EXPECT_EQ(summary.ends, expected);
	EXPECT_GT(summary.texts, 1000);
}

// Without its declaration (which names UTF-8), the same document converted to UTF-16 with a
// byte-order mark in either order parses to the same events.
TEST_F(XmlDocument, LargeRealDocumentInUtf16)
{
	if (!std::filesystem::exists(MimeDatabase))
		GTEST_SKIP() << MimeDatabase << " missing (package shared-mime-info)";
	std::string text = readFile(MimeDatabase);
	// Makes sure that the erase below removes the declaration; otherwise it would cut away
	// everything up to the first "?>" found anywhere.
	ASSERT_EQ(text.compare(0, 5, "<?xml"), 0);
	text.erase(0, text.find("?>") + 2);
	const std::string source = path("undeclared.xml");
	writeFile(source, text);
	const int expected = xmllintElementCount(source);
	ASSERT_GT(expected, 1000);

	const Summary utf8 = pullFile(source);
	EXPECT_EQ(utf8.elements, expected);
	// For plain UTF-16 iconv writes a byte-order mark itself; with the order named it writes none,
	// so the mark is passed in. All three files are made before the loop starts, under different
	// names.
	for (const std::string& converted : { convert(source, "UTF-16"), convert(source, "UTF-16LE", "\xFF\xFE"),
		convert(source, "UTF-16BE", "\xFE\xFF") })
	{
		SCOPED_TRACE(converted);
		const Summary summary = pullFile(converted);
		EXPECT_EQ(summary.last, PullEventKind::DocumentEnd);
		EXPECT_EQ(summary.elements, expected);
		EXPECT_EQ(summary.texts, utf8.texts);
		EXPECT_EQ(summary.firstText, utf8.firstText);
	}
}

struct Utf16Case
{
	const char* name;
	const char* encoding;	// iconv's target
	const char* bom;		// written in front when iconv writes none
	// When empty, the byte-order mark alone tells the encoding.
	const char* declaration;
};

// gtest finds this through the argument's namespace and shows the case by name instead of dumping
// its bytes.
void PrintTo(const Utf16Case& value, std::ostream* out)
{
	*out << value.name;
}

// Joins the temporary folder and convert() of XmlDocument with the parameter that TEST_P needs.
class Utf16Documents : public XmlDocument, public ::testing::WithParamInterface<Utf16Case>
{
};

// Names, attributes and text outside the Basic Multilingual Plane arrive as surrogate pairs.
TEST_P(Utf16Documents, ParseWithByteOrderMark)
{
	const std::string source = path("source.xml");
	writeFile(source, std::string(GetParam().declaration) +
		"<r\xC3\xA9sum\xC3\xA9 \xCE\xBB=\"\xE2\x82\xAC 5\">\n"
		"  <t>\xF0\x9F\x98\x80 &amp; \xE4\xB8\xAD\xE6\x96\x87</t>\n"
		"  <e/>\n"
		"</r\xC3\xA9sum\xC3\xA9>\n");
	const std::string converted = convert(source, GetParam().encoding, GetParam().bom);
	// Confirms that the converted file is well formed before the parser is tried on it; the shell
	// prints ok only when xmllint exits with zero.
	ASSERT_EQ(runCommand("xmllint --noout '" + converted + "' && echo ok"), "ok\n");

	const int handle = open(converted.c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_GE(handle, 0);
	XmlPullParser parser(new NativeStream(handle, OpenRead));
	// The blanks between the elements yield no event, and <e/> yields both a start and an end. The
	// four UTF-8 bytes F0 9F 98 80 are U+1F600 and arrive as D83D DE00.
	EXPECT_EQ(pullAll(parser), L"[ <r\\u00E9sum\\u00E9 \\u03BB=\\u20AC 5 <t T\\uD83D\\uDE00 & \\u4E2D\\u6587 </t <e </e "
		L"</r\\u00E9sum\\u00E9 ]");
}

// The last argument makes each case's name part of the test name, so the names must be unique and
// free of blanks and punctuation. The declared big-endian case names only utf-16, leaving the byte
// order to the mark.
INSTANTIATE_TEST_SUITE_P(XmlPullParser, Utf16Documents, ::testing::Values(
	Utf16Case{ "NativeOrder", "UTF-16", "", "" },
	Utf16Case{ "LittleEndian", "UTF-16LE", "\xFF\xFE", "" },
	Utf16Case{ "BigEndian", "UTF-16BE", "\xFE\xFF", "" },
	Utf16Case{ "Declared", "UTF-16", "", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" },
	Utf16Case{ "DeclaredBigEndian", "UTF-16BE", "\xFE\xFF", "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n" }),
	[](const ::testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

// A document that iconv writes in Windows-1252 is accepted; its bytes stand for the code
// points of the same value, so the curly quotes 0x93 and 0x94 arrive as U+0093 and U+0094.
TEST_F(XmlDocument, Windows1252FromIconv)
{
	// This file is only input for iconv, which ignores the declaration: its bytes are UTF-8
	// although it names Windows-1252, and the two agree only after the conversion.
	const std::string source = path("source.xml");
	writeFile(source, "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n"
		"<caf\xC3\xA9 note=\"\xE2\x80\x9Cquoted\xE2\x80\x9D\">na\xC3\xAFve \xE2\x82\xAC</caf\xC3\xA9>\n");
	const std::string converted = convert(source, "WINDOWS-1252");
	// Checks that iconv wrote the quotes as the single bytes 0x93 and 0x94, without which the
	// comparison below would prove nothing.
	ASSERT_NE(readFile(converted).find("\x93quoted\x94"), std::string::npos);

	const int handle = open(converted.c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_GE(handle, 0);
	XmlPullParser parser(new NativeStream(handle, OpenRead));
	// The euro sign is byte 0x80 in Windows-1252 and so arrives as U+0080, while the accented
	// letters have the same value in both and come out as themselves.
	EXPECT_EQ(pullAll(parser), L"[ <caf\\u00E9 note=\\u0093quoted\\u0094 Tna\\u00EFve \\u0080 </caf\\u00E9 ]");
}

}
