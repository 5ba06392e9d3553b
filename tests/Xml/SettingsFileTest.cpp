/*
 * Writes settings to real files in a temporary folder, reads them back and checks values, exact
 * text and refusals. Each test gets its own folder from SetUp, which TearDown removes. The helpers
 * split the work: writeSettings and readSettings go through FileSystem and the XML serializers,
 * while store and contents use plain file streams, so a test can supply or inspect the bytes
 * without the code under test. xmllint serves as an independent judge of whether a file is
 * well-formed.
 */
#include "Common/LogCapture.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Io/FileSystem.h"
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Log/ILogSink.h"
#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"
#include "../Core/SettingsTestSupport.h"

using namespace korvane;

namespace
{

// Settings files written and read the way the launcher does: through the file system.
class SettingsFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A local array and not a pointer to a literal, because mkdtemp overwrites the X
		// characters.
		char pattern[] = "/tmp/korvane-settings-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		m_folder = pattern;
	}

	void TearDown() override
	{
		std::error_code error;
		// The overload with an error code reports a failed removal there instead of throwing out
		// of the teardown.
		std::filesystem::remove_all(m_folder, error);
	}

	std::string file(const char* name) const { return m_folder + "/" + name; }

	static Path pathOf(const std::string& file) { return Path(core::nativeToWide(file)); }

	static bool writeSettings(const Settings& settings, const std::string& file)
	{
		const Ref<IStream> stream = FileSystem::getInstance().open(pathOf(file), OpenWrite);
		if (!stream)
			return false;
		xml::XmlSerializer serializer(stream);
		// The result is kept in a variable so that the stream is closed on success and on failure
		// alike, before the caller opens the file again.
		const bool written = settings.write(serializer);
		stream->close();
		return written;
	}

	// Null means either that the file could not be opened or that Settings::read gave nothing;
	// callers cannot tell the two apart.
	static Ref<Settings> readSettings(const std::string& file)
	{
		const Ref<IStream> stream = FileSystem::getInstance().open(pathOf(file), OpenRead);
		if (!stream)
			return nullptr;
		xml::XmlDeserializer serializer(stream);
		const Ref<Settings> settings = Settings::read(serializer);
		stream->close();
		return settings;
	}

	static std::string contents(const std::string& file)
	{
		// Binary mode keeps \r\n as it is in the file, which the comparisons of line ends rely on.
		std::ifstream in(file, std::ios::binary);
		std::ostringstream text;
		text << in.rdbuf();
		return text.str();
	}

	static void store(const std::string& file, const std::string& text)
	{
		// Opening for output empties an existing file, so a second store to the same name leaves
		// nothing of the first.
		std::ofstream out(file, std::ios::binary);
		out << text;
	}

	// Empty when xmllint finds the file well-formed, else what it said.
	static std::string xmllintErrors(const std::string& file)
	{
		// 2>&1 sends the complaints into the same pipe as the normal output, and the echo runs
		// only when xmllint exits with zero. A good file therefore gives exactly one line,
		// "well-formed".
		const std::string command = "xmllint --noout '" + file + "' 2>&1 && echo well-formed";
		std::string output;
		if (FILE* pipe = popen(command.c_str(), "r"))
		{
			char buffer[256];
			while (fgets(buffer, sizeof(buffer), pipe))
				output += buffer;
			pclose(pipe);
		}
		// Only the exact line counts as success. No output at all would otherwise look like the
		// empty string that means success, so it gets a message of its own.
		return output == "well-formed\n" ? std::string() : (output.empty() ? "xmllint did not run" : output);
	}

	std::string m_folder;
};

using ErrorLines = korvane::test::LogCapture;

// The end is added after every line, the last one included: { "a", "b" } with "\n" gives "a\nb\n".
std::string joinLines(const std::vector<std::string>& lines, const char* end)
{
	std::string text;
	for (const std::string& line : lines)
		text += line + end;
	return text;
}

TEST_F(SettingsFileTest, EveryKindIsValidXmlAndReadsBackEqual)
{
	const Ref<Settings> settings = test::makeFullSettings();
	const std::string config = file("Application.config");
	ASSERT_TRUE(writeSettings(*settings, config));

	EXPECT_EQ("", xmllintErrors(config));
	const std::string text = contents(config);
	// rfind with position 0 can match only at the start, so the result is 0 when the text begins
	// with these lines and npos otherwise.
	EXPECT_EQ(0u, text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<object type=\"korvane.PropertyGroup\">\r\n", 0));
	// The closing tag has 9 characters and the line end 2, hence 11.
	EXPECT_EQ("</object>\r\n", text.substr(text.size() - 11));

	const Ref<Settings> back = readSettings(config);
	ASSERT_TRUE(back);
	test::expectEqualValues(test::rootOf(*settings), test::rootOf(*back));
	// The lowest finite float; it compares equal only if the text kept enough digits.
	EXPECT_EQ(-3.4028235e38f, back->getProperty<PropertyFloat>(L"Audio.Surround/Huge"));
	// The last character is U+1F600, expected as the surrogate pair 0xD83D, 0xDE00 and not as one
	// unit.
	EXPECT_EQ(std::wstring(L"Zo\u00eb ") + wchar_t(0xD83D) + wchar_t(0xDE00), back->getProperty<PropertyString>(L"Player/Name"));

	// What was read writes the same document again.
	const std::string again = file("Application.user.config");
	ASSERT_TRUE(writeSettings(*back, again));
	// Comparing the bytes also catches differences that equal values would hide, such as another
	// order of entries or another number format.
	EXPECT_EQ(text, contents(again));
}

TEST_F(SettingsFileTest, DocumentForm)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyBoolean>(L"B", true);
	settings->setProperty<PropertyColor>(L"C", ColorRgba8(255, 128, 0, 255));
	// An empty group still gets its value element, expected below as <value/>.
	settings->setProperty(L"E", new PropertyGroup());
	settings->setProperty<PropertyFloat>(L"F", 1.5f);
	// The empty string has to survive as an item of its own, expected as <item/>, or the array
	// would come back shorter.
	settings->setProperty<PropertyStringArray>(L"L", { L"x", L"" });
	// The slash separates levels while the dot is part of a name: this makes a group
	// "Render.DisplayMode" holding "Width".
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 1920);
	// One object under two keys. The first key gets the full value, the second only a reference to
	// it.
	const Ref<PropertyString> shared = new PropertyString(L"a<b & \"c\"");
	settings->setProperty(L"S1", shared);
	settings->setProperty(L"S2", shared);

	const std::string config = file("Application.config");
	ASSERT_TRUE(writeSettings(*settings, config));
	// The index in the reference under S2 counts items from 0: B, C, E, F, L and
	// Render.DisplayMode are 0 to 5, so S1 is item[6]. Adding a key before S1 above changes that
	// number.
	const std::string expected = joinLines({
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
		"<object type=\"korvane.PropertyGroup\">",
		"\t<value>",
		"\t\t<item>",
		"\t\t\t<first>B</first>",
		"\t\t\t<second type=\"korvane.PropertyBoolean\">",
		"\t\t\t\t<value>true</value>",
		"\t\t\t</second>",
		"\t\t</item>",
		"\t\t<item>",
		"\t\t\t<first>C</first>",
		"\t\t\t<second type=\"korvane.PropertyColor\">",
		"\t\t\t\t<value>255, 128, 0, 255</value>",
		"\t\t\t</second>",
		"\t\t</item>",
		"\t\t<item>",
		"\t\t\t<first>E</first>",
		"\t\t\t<second type=\"korvane.PropertyGroup\">",
		"\t\t\t\t<value/>",
		"\t\t\t</second>",
		"\t\t</item>",
		"\t\t<item>",
		"\t\t\t<first>F</first>",
		"\t\t\t<second type=\"korvane.PropertyFloat\">",
		"\t\t\t\t<value>1.5</value>",
		"\t\t\t</second>",
		"\t\t</item>",
		"\t\t<item>",
		"\t\t\t<first>L</first>",
		"\t\t\t<second type=\"korvane.PropertyStringArray\">",
		"\t\t\t\t<value>",
		"\t\t\t\t\t<item>x</item>",
		"\t\t\t\t\t<item/>",
		"\t\t\t\t</value>",
		"\t\t\t</second>",
		"\t\t</item>",
		"\t\t<item>",
		"\t\t\t<first>Render.DisplayMode</first>",
		"\t\t\t<second type=\"korvane.PropertyGroup\">",
		"\t\t\t\t<value>",
		"\t\t\t\t\t<item>",
		"\t\t\t\t\t\t<first>Width</first>",
		"\t\t\t\t\t\t<second type=\"korvane.PropertyInteger\">",
		"\t\t\t\t\t\t\t<value>1920</value>",
		"\t\t\t\t\t\t</second>",
		"\t\t\t\t\t</item>",
		"\t\t\t\t</value>",
		"\t\t\t</second>",
		"\t\t</item>",
		"\t\t<item>",
		"\t\t\t<first>S1</first>",
		"\t\t\t<second type=\"korvane.PropertyString\">",
		"\t\t\t\t<value>a&lt;b &amp; &quot;c&quot;</value>",
		"\t\t\t</second>",
		"\t\t</item>",
		"\t\t<item>",
		"\t\t\t<first>S2</first>",
		"\t\t\t<second ref=\"/object/value/item[6]/second\"/>",
		"\t\t</item>",
		"\t</value>",
		"</object>",
	}, "\r\n");
	EXPECT_EQ(expected, contents(config));

	// The shared value comes back shared.
	const Ref<Settings> back = readSettings(config);
	ASSERT_TRUE(back);
	// Compares pointers, since two separate strings with equal text would not show that sharing
	// was restored.
	EXPECT_EQ(back->getProperty(L"S1").ptr(), back->getProperty(L"S2").ptr());
	EXPECT_EQ(L"a<b & \"c\"", back->getProperty<PropertyString>(L"S2"));
}

// A file edited by hand: other indentation and line ends, a comment, elements and attributes
// that no member reads, a value left out, a value of another kind than the key is read as, a
// colour with a number missing and an entry without a value. It reads, with defaults where
// nothing usable was given.
TEST_F(SettingsFileTest, HandEditedFileReadsWithDefaults)
{
	const std::string config = file("Application.config");
	// Each entry carries one kind of flaw, and the checks below take them in the same order.
	// Stored with plain \n, unlike the \r\n of written files.
	store(config, joinLines({
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
		"<!-- edited by hand -->",
		"<object type=\"korvane.PropertyGroup\" comment=\"ignored\">",
		"  <note>not a member</note>",
		"  <value>",
		"    <item>",
		"      <first>Audio.Surround</first>",
		"      <second type=\"korvane.PropertyGroup\">",
		"        <value>",
		"          <item>",
		"            <first>MaxDistance</first>",
		"            <second type=\"korvane.PropertyFloat\">",
		"              <unit><value>7</value></unit>",
		"              <value> 25.5 </value>",
		"              <later version=\"2\"><value>1</value></later>",
		"            </second>",
		"          </item>",
		"        </value>",
		"      </second>",
		"    </item>",
		"    <item>",
		"      <first>Audio.Volume</first>",
		"      <second type=\"korvane.PropertyInteger\"/>",
		"    </item>",
		"    <item>",
		"      <first>Render.ClearColor</first>",
		"      <second type=\"korvane.PropertyColor\"><value>1, 2, 3</value></second>",
		"    </item>",
		"    <item>",
		"      <first>Render.DisplayMode</first>",
		"      <second type=\"korvane.PropertyGroup\">",
		"        <value>",
		"          <item><first>Width</first><second type=\"korvane.PropertyString\"><value>1280</value></second></item>",
		"          <item><first>Height</first><second type=\"korvane.PropertyInteger\"><value>720</value></second></item>",
		"        </value>",
		"      </second>",
		"    </item>",
		"    <item>",
		"      <first>Removed</first>",
		"      <second/>",
		"    </item>",
		"    <item>",
		"      <first>Unknown.Key</first>",
		"      <second type=\"korvane.PropertyBoolean\"><value>true</value></second>",
		"    </item>",
		"  </value>",
		"</object>",
	}, "\n"));
	// Makes sure the text above is well-formed, so that a later failure points to the reader and
	// not to a typing mistake here.
	ASSERT_EQ("", xmllintErrors(config));

	// Has to exist before the read, to collect what is logged during it.
	ErrorLines errors;
	const Ref<Settings> settings = readSettings(config);
	ASSERT_TRUE(settings);
	EXPECT_TRUE(errors.lines().empty());

	// Only the value element of the value itself counts, not one inside another element.
	EXPECT_EQ(25.5f, settings->getProperty<PropertyFloat>(L"Audio.Surround/MaxDistance", 1.0f));

	// Left out: the value's own default.
	ASSERT_TRUE(settings->getProperty(L"Audio.Volume"));
	// The entry exists although its value is missing, so the result is 0 and not the fallback of
	// 80 passed here.
	EXPECT_EQ(0, settings->getProperty<PropertyInteger>(L"Audio.Volume", 80));

	// Unreadable: the default colour.
	EXPECT_EQ(ColorRgba8(255, 255, 255, 255), settings->getProperty<PropertyColor>(L"Render.ClearColor", ColorRgba8(0, 0, 0, 0)));

	// A string where an integer is expected is not taken for one.
	EXPECT_EQ(640, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width", 640));
	// The same entry read as its own kind gives its text, so the 640 above came from the mismatch
	// of kinds and not from a lost entry.
	EXPECT_EQ(L"1280", settings->getProperty<PropertyString>(L"Render.DisplayMode/Width"));
	EXPECT_EQ(720, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Height", 480));

	// An entry without a value is no entry; one nobody asks for is kept.
	EXPECT_EQ(nullptr, settings->getProperty(L"Removed").ptr());
	EXPECT_TRUE(settings->getProperty<PropertyBoolean>(L"Unknown.Key", false));
	// Six items are in the file; "Removed" is dropped, which leaves five. Width and Height are
	// inside a group and do not count here.
	EXPECT_EQ(5u, test::rootOf(*settings)->getValues().size());

	// Written back, it is in the form the writer gives, and reads the same again.
	const std::string user = file("Application.user.config");
	ASSERT_TRUE(writeSettings(*settings, user));
	EXPECT_EQ("", xmllintErrors(user));
	const Ref<Settings> again = readSettings(user);
	ASSERT_TRUE(again);
	// Values are compared and not text, because the written file differs from the hand-edited one
	// in layout and lacks the ignored elements.
	test::expectEqualValues(test::rootOf(*settings), test::rootOf(*again));
}

// What is not a settings file is refused as a whole, so the launcher can fall back to another.
TEST_F(SettingsFileTest, FilesThatAreNoSettingsAreRefused)
{
	const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
	// A null error means that the test checks only the refusal and makes no demand on the log.
	struct Case
	{
		const char* what;
		std::string text;
		const wchar_t* error;
	};
	// The case cut short holds one complete value before its end, yet it has to be refused too: no
	// partly filled settings may come back.
	const Case cases[] = {
		{ "another kind at the top", declaration + "<object type=\"korvane.PropertyInteger\"><value>3</value></object>\n", nullptr },
		{ "nothing at the top", declaration + "<object/>\n", nullptr },
		{ "no object", declaration + "<settings/>\n", nullptr },
		{ "unknown kind of value", declaration + "<object type=\"korvane.PropertyGroup\"><value><item><first>A</first>"
			"<second type=\"korvane.PropertyVector\"><value>1</value></second></item></value></object>\n", L"No such type, \"korvane.PropertyVector\"" },
		{ "no settings value", declaration + "<object type=\"korvane.PropertyGroup\"><value><item><first>A</first>"
			"<second type=\"korvane.Settings\"/></item></value></object>\n", nullptr },
		{ "cut short", declaration + "<object type=\"korvane.PropertyGroup\"><value><item><first>A</first>"
			"<second type=\"korvane.PropertyInteger\"><value>1</value>", nullptr },
		{ "not XML", "Width=1280\n", nullptr },
		{ "empty", "", nullptr },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		const std::string config = file("Application.config");
		store(config, c.text);
		// A new capture for each case, so a line logged for an earlier one cannot satisfy the
		// search below.
		ErrorLines errors;
		EXPECT_FALSE(readSettings(config));
		if (c.error)
		{
			const std::vector<std::wstring> lines = errors.lines();
			// The expected line has to be among those logged; others beside it are allowed.
			EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), std::wstring(c.error)));
		}
	}
}

}
