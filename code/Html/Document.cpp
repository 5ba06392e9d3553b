/*
 * Parses HTML leniently into a tree of elements, texts and comments. CharacterReader decodes the
 * stream one character at a time, and a state machine in loadFromStream collects characters into a
 * token until a delimiter tells what the token was. A stack holds the elements still open; texts,
 * comments and finished elements are added to the one on top. Entity references are decoded in
 * texts, while loadFromText turns a string into UTF-16 bytes and takes the same path.
 */
#include "Html/Document.h"

#include <cstring>
#include <vector>
#include "Core/Io/IEncoding.h"
#include "Core/Io/IStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Io/Utf16Encoding.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/RefArray.h"
#include "Html/Comment.h"
#include "Html/Text.h"
#include "Html/Utf16Bytes.h"

namespace korvane::html
{
namespace
{

// Delivers one character at a time through an 8-byte buffer.
class CharacterReader
{
public:
	// Both pointers are borrowed and must outlive the reader.
	CharacterReader(IStream* stream, const IEncoding* encoding) : m_stream(stream), m_encoding(encoding) {}

	bool next(wchar_t& outCharacter)
	{
		if (m_count < int32_t(sizeof(m_buffer)))
		{
			// Tops the buffer up before each character, so one that spans two reads is still seen
			// whole. A short or failed read is no error while bytes remain.
			const int32_t got = m_stream->read(m_buffer + m_count, int32_t(sizeof(m_buffer)) - m_count);
			if (got > 0)
				m_count += got;
		}
		if (m_count <= 0)
			return false;

		// Bytes that hold no whole character end the input.
		const int32_t used = m_encoding->decode(m_buffer, m_count, outCharacter);
		// A decoder that claims more bytes than are buffered has met a character cut off by the
		// end of the stream.
		if (used <= 0 || used > m_count)
			return false;
		// Moves the unread bytes to the front. With 8 bytes buffered and a 2-byte character used,
		// 6 remain and the next read asks for 2.
		std::memmove(m_buffer, m_buffer + used, size_t(m_count - used));
		m_count -= used;
		return true;
	}

private:
	IStream* m_stream;
	const IEncoding* m_encoding;
	uint8_t m_buffer[8];
	int32_t m_count = 0;
};

// Where the reader is within the markup.
enum class ParseState
{
	Text,            // between tags
	TagName,         // after "<", up to the first blank or ">"
	AttributeName,   // inside a tag, before "="
	ValueStart,      // after "=", blanks skipped
	BareValue,       // an unquoted value, up to a blank or ">"
	QuotedValue,     // inside quotes
	Comment          // after "<!--", up to "-->"
};

const std::wstring c_blanks = L" \t\n\r";

std::wstring trimmed(const std::wstring& text)
{
	const size_t first = text.find_first_not_of(c_blanks);
	if (first == std::wstring::npos)
		return std::wstring();
	const size_t last = text.find_last_not_of(c_blanks);
	return text.substr(first, last - first + 1);
}

void appendCodePoint(std::wstring& text, uint32_t codePoint)
{
	if (codePoint >= 0x10000)
	{
		// Splits the code point into a UTF-16 surrogate pair: U+1F600 becomes 0xF600, whose upper
		// bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
		codePoint -= 0x10000;
		text += wchar_t(0xd800 + (codePoint >> 10));
		text += wchar_t(0xdc00 + (codePoint & 0x3ff));
	}
	else
		text += wchar_t(codePoint);
}

// The character a reference names, when it names one.
bool decodeReference(const std::wstring& name, std::wstring& outText)
{
	if (name.size() >= 2 && name[0] == L'#')
	{
		const bool hex = name[1] == L'x' || name[1] == L'X';
		const size_t start = hex ? 2 : 1;
		// Refuses a reference without digits, such as "#x". At most eight digits are taken, which
		// keeps the value below from overflowing 32 bits even in hexadecimal.
		if (start >= name.size() || name.size() - start > 8)
			return false;
		uint32_t codePoint = 0;
		for (size_t i = start; i < name.size(); ++i)
		{
			const wchar_t c = name[i];
			uint32_t digit;
			if (c >= L'0' && c <= L'9')
				digit = uint32_t(c - L'0');
			else if (hex && c >= L'a' && c <= L'f')
				digit = uint32_t(c - L'a' + 10);
			else if (hex && c >= L'A' && c <= L'F')
				digit = uint32_t(c - L'A' + 10);
			else
				return false;
			// For "#x41" this gives 4, then 4 * 16 + 1 = 65, the letter A.
			codePoint = codePoint * (hex ? 16 : 10) + digit;
		}
		// Zero, values past the end of Unicode and lone surrogate halves are not characters.
		if (codePoint == 0 || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
			return false;
		appendCodePoint(outText, codePoint);
		return true;
	}

	static const struct
	{
		const wchar_t* name;
		wchar_t character;
	}
	c_entities[] = {
		{ L"nbsp", L' ' }, { L"amp", L'&' }, { L"lt", L'<' }, { L"gt", L'>' }, { L"quot", L'"' }, { L"apos", L'\'' }
	};
	// Names match in any case, so "&AMP;" works like "&amp;".
	const std::wstring lower = core::toLower(name);
	for (const auto& entity : c_entities)
	{
		if (lower == entity.name)
		{
			outText += entity.character;
			return true;
		}
	}
	return false;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.html.Document", Document, Object)

std::wstring Document::decodeEntities(const std::wstring& text)
{
	std::wstring result;
	size_t position = 0;
	for (;;)
	{
		const size_t ampersand = text.find(L'&', position);
		const size_t semicolon = ampersand != std::wstring::npos ? text.find(L';', ampersand + 1) : std::wstring::npos;
		// Without both an ampersand and a later semicolon no reference is left, and the rest is
		// copied as it stands.
		if (semicolon == std::wstring::npos)
			break;
		result.append(text, position, ampersand - position);
		// decodeReference adds nothing when it fails, so an unknown reference can be kept
		// literally, with its ampersand and semicolon.
		if (!decodeReference(text.substr(ampersand + 1, semicolon - ampersand - 1), result))
			result.append(text, ampersand, semicolon - ampersand + 1);
		position = semicolon + 1;
	}
	result.append(text, position, std::wstring::npos);
	return result;
}

bool Document::loadFromStream(IStream* stream, const IEncoding* encoding)
{
	// The old tree is replaced before the arguments are checked, so even a failed load leaves a
	// fresh document element.
	Ref<Element> documentElement = new Element(L"$document");
	m_documentElement = documentElement;
	if (!stream || !encoding)
		return false;

	// The document element stays at index 0 and the innermost open element is last. An opened
	// element joins its parent only when it, or an element around it, is closed.
	RefArray<Element> stack;
	stack.push_back(documentElement);
	Ref<Element> current;
	std::wstring token;
	std::wstring attributeName;
	wchar_t previous = 0;
	wchar_t beforePrevious = 0;
	ParseState state = ParseState::Text;

	const auto handleTag = [&]() {
		if (token.empty() || token[0] == L'!')
			return;

		if (token[0] == L'/')
		{
			const std::wstring name = core::toLower(token.substr(1));
			uint32_t found = 0;
			// Searches from the innermost element outwards and stops before index 0, so no end tag
			// can close the document element and 0 can stand for "not found".
			for (uint32_t i = stack.size(); i-- > 1;)
			{
				if (core::compareIgnoreCase(stack[i]->getName(), name) == 0)
				{
					found = i;
					break;
				}
			}
			if (found == 0)
			{
				log::warning << L"Invalid end-of-element \"" << name << L"\"" << Endl;
				return;
			}
			Ref<Element> element = stack[found];
			// Elements left open inside the closed one become its direct children, side by side.
			// For "<ul><li>a<li>b</ul>" the stack holds ul, li, li, and both li end up under ul
			// instead of one within the other.
			for (uint32_t i = found + 1; i < stack.size(); ++i)
				element->addChild(stack[i]);
			stack.resize(found);
			stack.back()->addChild(element);
			return;
		}

		std::wstring name = token;
		const bool selfClosing = name.back() == L'/';
		if (selfClosing)
			name.pop_back();
		current = new Element(core::toLower(name));
		if (selfClosing)
			stack.back()->addChild(current);
		else
			stack.push_back(current);
	};

	const auto setAttribute = [&]() {
		if (current)
			current->setAttribute(attributeName, token);
	};

	CharacterReader reader(stream, encoding);
	wchar_t c;
	while (reader.next(c))
	{
		switch (state)
		{
		case ParseState::Text:
			if (c == L'<')
			{
				// Trimming comes before decoding, so blanks between tags make no node, but a blank
				// written as a reference survives.
				const std::wstring text = trimmed(token);
				if (!text.empty())
					stack.back()->addChild(new Text(decodeEntities(text)));
				token.clear();
				state = ParseState::TagName;
			}
			else
				token += c;
			break;

		case ParseState::TagName:
			if (c == L' ' || c == L'\t' || c == L'>')
			{
				handleTag();
				token.clear();
				state = c == L'>' ? ParseState::Text : ParseState::AttributeName;
			}
			else
			{
				token += c;
				// Checked after each character, because a comment's text may follow the dashes
				// without a blank.
				if (token == L"!--")
				{
					token.clear();
					state = ParseState::Comment;
				}
			}
			break;

		case ParseState::AttributeName:
			if (c == L'=')
			{
				attributeName = core::toLower(trimmed(token));
				token.clear();
				state = ParseState::ValueStart;
			}
			else if (c == L'>')
			{
				// A name without "=" is dropped here, so "<input checked>" gets no attribute.
				token.clear();
				state = ParseState::Text;
			}
			else
				token += c;
			break;

		case ParseState::ValueStart:
			if (c == L' ' || c == L'\t')
				break;
			token.clear();
			if (c == L'"' || c == L'\'')
			{
				state = ParseState::QuotedValue;
				break;
			}
			// The character just read already belongs to the value, so it is handled as one; a ">"
			// directly after "=" sets an empty value.
			state = ParseState::BareValue;
			[[fallthrough]];

		case ParseState::BareValue:
			if (c == L' ' || c == L'\t' || c == L'>')
			{
				setAttribute();
				token.clear();
				state = c == L'>' ? ParseState::Text : ParseState::AttributeName;
			}
			else
				token += c;
			break;

		case ParseState::QuotedValue:
			// A quote after a backslash does not end the value; both characters stay in it.
			if ((c == L'"' || c == L'\'') && previous != L'\\')
			{
				setAttribute();
				token.clear();
				state = ParseState::AttributeName;
			}
			else
				token += c;
			break;

		case ParseState::Comment:
			if (c == L'>' && previous == L'-' && beforePrevious == L'-')
			{
				if (m_keepComments)
				{
					// The token still ends in the two dashes of "-->", which are cut off. For
					// "<!-->" the opening dashes also serve as the closing ones and the token is
					// empty, hence the length check.
					const std::wstring text = trimmed(token.size() >= 2 ? token.substr(0, token.size() - 2) : std::wstring());
					if (!text.empty())
						stack.back()->addChild(new Comment(text));
				}
				token.clear();
				state = ParseState::Text;
			}
			else
				token += c;
			break;
		}

		// Updated in every state, as the tests for "-->" and for an escaped quote look back past
		// the current character.
		beforePrevious = previous;
		previous = c;
	}

	// More than the document element on the stack means an element was never closed; it and its
	// contents are then missing from the tree.
	return stack.size() == 1;
}

bool Document::loadFromText(const std::wstring& text)
{
	std::vector<uint8_t> bytes = toUtf16Bytes(text);
	Ref<MemoryStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	// The encoding can live on the stack, because the reader that keeps its address is gone when
	// loadFromStream returns.
	Utf16Encoding encoding;
	return loadFromStream(stream, &encoding);
}

}
