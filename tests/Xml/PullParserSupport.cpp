/*
 * Turns the events of the pull parser into short text that a test can compare as one string, and
 * supplies the streams, files and commands such tests need. A document string is copied into a
 * stream that owns its bytes, a parser pulls from that stream, and pullAll joins what describe
 * gives for each event. It stops at the document's end, at None or at the limit, so a parser that
 * never ends cannot hang a test.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <gtest/gtest.h>
#include "Core/Io/DynamicMemoryStream.h"
#include "PullParserSupport.h"

namespace korvane::xml
{

void PrintTo(PullEventKind kind, std::ostream* out)
{
	// Indexed by the enumerator's number, so the order here and the bound of 6 below must follow
	// the enum. A number outside it, such as 9, prints as PullEventKind(9).
	static const char* const names[] = { "None", "DocumentStart", "ElementStart", "Text", "ElementEnd", "DocumentEnd" };
	const int value = int(kind);
	if (value >= 0 && value < 6)
		*out << names[value];
	else
		*out << "PullEventKind(" << value << ")";
}

}

namespace korvane::xml::test
{
namespace
{

// Keeps the bytes alive for as long as the stream over them.
class OwningStream : public DynamicMemoryStream
{
public:
	// The base is built before m_bytes, so it takes the raw pointer while the parameter still owns
	// the vector. Moving the unique_ptr afterwards leaves the vector at the same address.
	explicit OwningStream(std::unique_ptr<std::vector<uint8_t>> bytes)
		: DynamicMemoryStream(bytes.get(), true, false)
		, m_bytes(std::move(bytes))
	{
	}

private:
	std::unique_ptr<std::vector<uint8_t>> m_bytes;
};

void appendEscaped(std::wstring& out, const std::wstring& text)
{
	static const wchar_t digits[] = L"0123456789ABCDEF";
	for (wchar_t c : text)
	{
		// The backslash is escaped too, so a literal one cannot be mistaken for the start of an
		// escape.
		if (c >= 0x20 && c < 0x7F && c != L'\\')
			out += c;
		else
		{
			out += L"\\u";
			for (int shift = 12; shift >= 0; shift -= 4)
				out += digits[(c >> shift) & 0xF];
		}
	}
}

}

Ref<IStream> streamOver(const std::string& bytes)
{
	auto buffer = std::make_unique<std::vector<uint8_t>>(bytes.begin(), bytes.end());
	return new OwningStream(std::move(buffer));
}

std::wstring describe(const PullEvent& event)
{
	std::wstring out;
	switch (event.kind)
	{
	case PullEventKind::None:
		return L"-";
	case PullEventKind::DocumentStart:
		return L"[";
	case PullEventKind::DocumentEnd:
		return L"]";
	case PullEventKind::ElementStart:
		out = L"<";
		appendEscaped(out, event.value);
		for (const auto& attribute : event.attributes)
		{
			out += L' ';
			appendEscaped(out, attribute.first);
			out += L'=';
			appendEscaped(out, attribute.second);
		}
		return out;
	case PullEventKind::Text:
		out = L"T";
		appendEscaped(out, event.value);
		return out;
	case PullEventKind::ElementEnd:
		out = L"</";
		appendEscaped(out, event.value);
		return out;
	}
	return L"?";
}

std::wstring pullAll(XmlPullParser& parser, int limit)
{
	std::wstring out;
	for (int i = 0; i < limit; ++i)
	{
		const PullEventKind kind = parser.next();
		if (!out.empty())
			out += L' ';
		if (kind == PullEventKind::None)
		{
			out += L"-";
			break;
		}
		// The kind that next returns and the kind of the stored event have to agree.
		EXPECT_EQ(kind, parser.getEvent().kind);
		out += describe(parser.getEvent());
		if (kind == PullEventKind::DocumentEnd)
			break;
	}
	return out;
}

std::wstring pullAll(const std::string& document)
{
	XmlPullParser parser(streamOver(document));
	return pullAll(parser);
}

std::string runCommand(const std::string& command)
{
	FILE* pipe = popen(command.c_str(), "r");
	if (!pipe)
		return std::string();
	std::string output;
	char buffer[4096];
	size_t count;
	while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, count);
	// A non-zero exit status drops whatever was printed.
	return pclose(pipe) == 0 ? output : std::string();
}

std::string readFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
	std::ofstream file(path, std::ios::binary | std::ios::trunc);
	file.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string makeTempFolder()
{
	std::string pattern = ::testing::TempDir() + "xmlpull-XXXXXX";
	// mkdtemp replaces the X characters in place, so pattern becomes the folder's name.
	if (!mkdtemp(pattern.data()))
		return std::string();
	return pattern;
}

}
