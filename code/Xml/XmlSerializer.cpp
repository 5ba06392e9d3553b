/*
 * Writes typed members as an indented UTF-8 XML document to a stream. Each operator>> handles one
 * kind of member: simple values become one element through the small write helpers, while
 * composites, arrays and objects open an element and let their content come back through the same
 * operators. m_elements and m_indent follow the nesting together, so containers keep one order:
 * start tag, enterElement, content, leaveElement, end tag. m_written maps objects already written
 * to their element paths, which lets a later reference become a ref attribute. Free text is
 * escaped or put in CDATA before it is written.
 */
#include "Core/Guid.h"
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/Log.h"
#include "Core/Math/ColorRgba8.h"
#include "Core/Math/Matrix33.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/SimdScalar.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"
#include "Core/Misc/Base64.h"
#include "Core/Misc/Format.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/InlineObjectMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Xml/XmlSerializer.h"

namespace korvane::xml
{
namespace
{

// Handed to the formatter of every float and double, so all floating-point output shares this
// setting.
const int32_t Decimals = 6;
const wchar_t ReplacementCharacter = 0xFFFD;

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters that XML 1.0 cannot hold at all, not even as a character reference.
bool isForbidden(wchar_t c)
{
	// Tab, line feed and carriage return are the only control characters below 0x20 that pass.
	return (c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') || c == 0xFFFE || c == 0xFFFF;
}

// Has to cover every character that walk, escape or cdataBody would change, since text without a
// hit is written as it is. A needless hit only costs the slower route: a lone ']' comes out of
// both unchanged.
bool needsCare(wchar_t c)
{
	return c == L'&' || c == L'<' || c == L'>' || c == L'"' || c == L'\'' || c == L']' ||
		(c >= 0xD800 && c <= 0xDFFF) || uint32_t(c) > 0xFFFF || isForbidden(c);
}

bool isPlain(const std::wstring& text)
{
	for (wchar_t c : text)
	{
		if (needsCare(c))
			return false;
	}
	return true;
}

// A character beyond the Basic Multilingual Plane as a reference: the UTF-8 encoding takes
// surrogates one by one, and surrogates on their own are not UTF-8 that any reader accepts.
void appendReference(std::wstring& out, wchar_t high, wchar_t low)
{
	// Each surrogate carries ten bits. For D83D DE00 that is 0x10000 + (0x3D << 10) + 0x200 =
	// 0x1F600, written as "&#x1F600;".
	const uint32_t code = 0x10000u + ((uint32_t(high) - 0xD800u) << 10) + (uint32_t(low) - 0xDC00u);
	static const wchar_t digits[] = L"0123456789ABCDEF";
	out += L"&#x";
	int shift = 20;
	// Skips leading zero digits. The code is at least 0x10000, so a nonzero digit turns up at
	// shift 16 at the latest and the shift can't run below zero.
	while (((code >> shift) & 0xF) == 0)
		shift -= 4;
	for (; shift >= 0; shift -= 4)
		out += digits[(code >> shift) & 0xF];
	out += L';';
}

/*! Walks the text for the escapes: calls `plain` for each character to keep, `pair` for each
 * surrogate pair; lone surrogates and forbidden characters become U+FFFD, which keeps the
 * document readable at the cost of those characters.
 */
template <typename Plain, typename Pair>
void walk(const std::wstring& text, Plain plain, Pair pair)
{
	const size_t size = text.size();
	for (size_t i = 0; i < size; ++i)
	{
		// The casts to uint32_t below matter where wchar_t is 32 bits wide; with 16 bits no
		// element exceeds 0xFFFF and those branches are never taken.
		const wchar_t c = text[i];
		if (isHighSurrogate(c) && i + 1 < size && isLowSurrogate(text[i + 1]))
		{
			pair(c, text[i + 1]);
			// The low surrogate went out with its pair; without this step the next round would see
			// it as a lone one and add U+FFFD.
			++i;
		}
		else if (uint32_t(c) > 0xFFFF && uint32_t(c) <= 0x10FFFF)
		{
			// A code point in one wide element: the same character as its surrogate pair.
			const uint32_t v = uint32_t(c) - 0x10000;
			// Splits the code point so that both forms reach `pair` alike: 0x1F600 leaves v =
			// 0xF600, which gives D83D and DE00.
			pair(wchar_t(0xD800 + (v >> 10)), wchar_t(0xDC00 + (v & 0x3FF)));
		}
		else if (isHighSurrogate(c) || isLowSurrogate(c) || isForbidden(c) || uint32_t(c) > 0x10FFFF)
			plain(ReplacementCharacter);
		else
			plain(c);
	}
}

std::wstring escape(const std::wstring& text)
{
	std::wstring out;
	out.reserve(text.size() + 16);
	walk(text,
		[&](wchar_t c) {
			// Each source character is replaced once and the output is never scanned again, so the
			// ampersands of the entities added here aren't escaped themselves.
			switch (c)
			{
			case L'&': out += L"&amp;"; break;
			case L'<': out += L"&lt;"; break;
			case L'>': out += L"&gt;"; break;
			case L'"': out += L"&quot;"; break;
			case L'\'': out += L"&apos;"; break;
			default: out += c; break;
			}
		},
		[&](wchar_t high, wchar_t low) { appendReference(out, high, low); });
	return out;
}

/*! The inside of a CDATA section, which must not close early: "]]>" is split over two sections,
 * and characters beyond the Basic Multilingual Plane step out of the section as references.
 */
std::wstring cdataBody(const std::wstring& text)
{
	std::wstring out;
	out.reserve(text.size() + 16);
	walk(text,
		[&](wchar_t c) {
			// Looks at the output instead of the source, because after a split or a reference it
			// ends in "[" and earlier brackets no longer count. "a]]>b" becomes
			// "a]]]]><![CDATA[>b": the first section ends in "]]", the next begins with ">".
			if (c == L'>' && out.size() >= 2 && out[out.size() - 1] == L']' && out[out.size() - 2] == L']')
				out += L"]]><![CDATA[";
			out += c;
		},
		[&](wchar_t high, wchar_t low) {
			// References aren't resolved inside CDATA, so the section closes, the reference stands
			// between, and a new section opens. The body therefore always ends within an open
			// section, which the caller closes.
			out += L"]]>";
			appendReference(out, high, low);
			out += L"<![CDATA[";
		});
	return out;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.xml.XmlSerializer", XmlSerializer, Serializer)

XmlSerializer::XmlSerializer(IStream* stream)
:	m_output(stream, new Utf8Encoding())
{
	// Set ahead of the declaration, so that its line end already follows this setting.
	m_output.setLineEnd(OutputStream::LineEndCrLf);
	m_output << L"<?xml version=\"1.0\" encoding=\"utf-8\"?>" << Endl;
}

XmlSerializer::~XmlSerializer() = default;

Direction XmlSerializer::getDirection() const
{
	return Direction::Write;
}

// Call it after the start tag and pair it with leaveElement before the end tag; that puts both
// tags at the same indent and the content one tab deeper.
void XmlSerializer::enterElement(const wchar_t* name)
{
	m_elements.enter(name);
	m_indent += L'\t';
}

void XmlSerializer::leaveElement()
{
	m_elements.leave();
	// pop_back on an empty string is undefined, hence the check.
	if (!m_indent.empty())
		m_indent.pop_back();
}

// Name and type are written without escaping, so they must already be valid in a tag. A null type
// or a version below 1 leaves its attribute out.
void XmlSerializer::writeStartTag(const wchar_t* name, const wchar_t* type, int32_t version)
{
	m_output << m_indent << L"<" << name;
	if (type)
		m_output << L" type=\"" << type << L"\"";
	if (version >= 1)
		m_output << L" version=\"" << version << L"\"";
	m_output << L">" << Endl;
}

void XmlSerializer::writeEndTag(const wchar_t* name)
{
	m_output << m_indent << L"</" << name << L">" << Endl;
}

void XmlSerializer::writeEmptyElement(const wchar_t* name)
{
	m_output << m_indent << L"<" << name << L"/>" << Endl;
	// Passes through m_elements although nothing is inside, just as filled containers do; the
	// elements from writeValue, writeText and writeFloats don't.
	enterElement(name);
	leaveElement();
}

// Writes the text unescaped, so callers pass formatted values or text that writeText has checked
// or escaped. No blanks are added around it, as they would become part of the value.
void XmlSerializer::writeValue(const wchar_t* name, const wchar_t* text)
{
	m_output << m_indent << L"<" << name << L">" << text << L"</" << name << L">" << Endl;
}

void XmlSerializer::writeText(const wchar_t* name, const std::wstring& text)
{
	if (text.empty())
		m_output << m_indent << L"<" << name << L"/>" << Endl;
	else if (isPlain(text))
		writeValue(name, text.c_str());
	else
		writeValue(name, escape(text).c_str());
}

// The line end after the opener, the one behind the text and the indent before the closer all lie
// inside the CDATA section, so they are part of its character data along with the text.
void XmlSerializer::writeVerbatim(const wchar_t* name, const std::wstring& text)
{
	if (text.empty())
	{
		m_output << m_indent << L"<" << name << L"/>" << Endl;
		return;
	}
	m_output << m_indent << L"<" << name << L">" << Endl;
	m_output << m_indent << L"<![CDATA[" << Endl;
	if (isPlain(text))
		m_output << text;
	else
		m_output << cdataBody(text);
	m_output << Endl;
	m_output << m_indent << L"]]>" << Endl;
	m_output << m_indent << L"</" << name << L">" << Endl;
}

void XmlSerializer::writeFloats(const wchar_t* name, const float* values, int32_t count)
{
	core::FormatBuffer buffer;
	m_output << m_indent << L"<" << name << L">";
	for (int32_t i = 0; i < count; ++i)
	{
		if (i > 0)
			m_output << L", ";
		m_output << core::formatFloat(Decimals, buffer, values[i]);
	}
	m_output << L"</" << name << L">" << Endl;
}

// Needs a perLine above zero and a count that is a multiple of it, or the end tag would follow on
// the last line of values. With 16 values by 4, lines start at i = 0, 4, 8 and 12 and end at 3, 7,
// 11 and 15; only value 15 has no comma.
void XmlSerializer::writeFloatLines(const wchar_t* name, const float* values, int32_t count, int32_t perLine)
{
	core::FormatBuffer buffer;
	m_output << m_indent << L"<" << name << L">" << Endl;
	for (int32_t i = 0; i < count; ++i)
	{
		if (i % perLine == 0)
			m_output << m_indent << L"\t";
		m_output << core::formatFloat(Decimals, buffer, values[i]);
		if (i + 1 < count)
			m_output << L", ";
		if (i % perLine == perLine - 1)
			m_output << Endl;
	}
	m_output << m_indent << L"</" << name << L">" << Endl;
}

bool XmlSerializer::writeObjectElement(const wchar_t* name, ISerializable* object, const TypeInfo& type, bool withType)
{
	const int32_t version = type.getVersion();
	writeStartTag(name, withType ? type.getName() : nullptr, version);
	// Entered before the path is taken, so that the recorded path includes this element itself.
	enterElement(name);
	// Recorded before the members, so that they may refer back to this object.
	m_written[object] = m_elements.path();
	const bool result = serializeObject(object, version);
	leaveElement();
	// Written even when a member failed, so the element is closed whatever the result.
	writeEndTag(name);
	return result;
}

bool XmlSerializer::operator>>(const EnumMemberBase& m)
{
	// The cast selects the CompositeMember overload; without it this operator would call itself
	// without end.
	return *this >> static_cast<const CompositeMember&>(m);
}

bool XmlSerializer::operator>>(const CompositeMember& m)
{
	// A member that isn't compound gets no element here and adds no level to the path; whatever it
	// serializes lands directly in the enclosing element.
	if (!m.isCompound())
		return m.serialize(*this);
	writeStartTag(m.getName());
	enterElement(m.getName());
	const bool result = m.serialize(*this);
	leaveElement();
	writeEndTag(m.getName());
	return result;
}

bool XmlSerializer::operator>>(const ArrayMember& m)
{
	const uint32_t count = m.size();
	if (count == 0)
	{
		writeEmptyElement(m.getName());
		return true;
	}
	writeStartTag(m.getName());
	enterElement(m.getName());
	bool result = true;
	for (uint32_t i = 0; i < count && result; ++i)
		result = m.serialize(*this, i);
	// Closed even after a failed element, so that the document stays well formed for owners
	// that go on after a failed member.
	leaveElement();
	writeEndTag(m.getName());
	return result;
}

bool XmlSerializer::operator>>(const DataMember& m)
{
	const uint32_t size = m.getSize();
	if (size == 0)
	{
		writeEmptyElement(m.getName());
		return true;
	}
	writeStartTag(m.getName());
	enterElement(m.getName());
	// The Base64 alphabet holds no character that XML needs escaped, so the text goes out
	// directly, on a line without indent.
	m_output << Base64::encode(static_cast<const uint8_t*>(m.getBuffer()), size) << Endl;
	leaveElement();
	writeEndTag(m.getName());
	return true;
}

bool XmlSerializer::operator>>(const ObjectRefMember<void>& m)
{
	// Taken before any element is entered, since it marks the outermost call, the one that reports
	// a failed stream.
	const bool topLevel = m_elements.empty();
	Object* object = *m;
	bool result = true;

	// Null is never looked up: it falls through to the empty element below.
	auto written = object ? m_written.find(object) : m_written.end();
	if (written != m_written.end())
	{
		m_output << m_indent << L"<" << m.getName() << L" ref=\"" << written->second << L"\"/>" << Endl;
		enterElement(m.getName());
		leaveElement();
	}
	else if (!object)
		writeEmptyElement(m.getName());
	else
	{
		const TypeInfo& type = object->getTypeInfo();
		ISerializable* serializable = checkedCast<ISerializable>(object);
		// Checked before a tag is opened, so a refused object leaves nothing in the document.
		if (!serializable)
		{
			log::error << L"Unable to serialize \"" << m.getName() << L"\"; type \"" << type.getName() << L"\" is not of type \"" << ISerializable::getClassTypeInfo().getName() << L"\"" << Endl;
			return false;
		}
		result = writeObjectElement(m.getName(), serializable, type, true);
	}

	// Write errors don't stop the nested members, whose operators may still return true. Checking
	// once at the outermost reference gives one log entry for the whole document.
	if (topLevel && m_output.hasFailed())
	{
		log::error << L"XML serialization failed; unable to write to the stream" << Endl;
		return false;
	}
	return result;
}

// Doesn't consult m_written, so the object is written in full each time, yet writeObjectElement
// records it and later references can point to it. No type attribute is written, unlike for a
// reference.
bool XmlSerializer::operator>>(const InlineObjectMember& m)
{
	ISerializable& object = m.getObject();
	return writeObjectElement(m.getName(), &object, object.getTypeInfo(), false);
}

bool XmlSerializer::operator>>(const Member<Quaternion>& m)
{
	const Quaternion& q = *m;
	const float values[] = { q.x, q.y, q.z, q.w };
	writeFloats(m.getName(), values, 4);
	return true;
}

bool XmlSerializer::operator>>(const Member<Matrix44>& m)
{
	// Line r holds component r of each stored vector.
	const Matrix44& matrix = *m;
	float values[16];
	for (int r = 0; r < 4; ++r)
	{
		for (int c = 0; c < 4; ++c)
			values[r * 4 + c] = matrix(c, r);
	}
	writeFloatLines(m.getName(), values, 16, 4);
	return true;
}

// Takes the nine elements in the order of the matrix's own index, three to a line, without the
// swap of indices that Matrix44 gets.
bool XmlSerializer::operator>>(const Member<Matrix33>& m)
{
	const Matrix33& matrix = *m;
	float values[9];
	for (int i = 0; i < 9; ++i)
		values[i] = matrix[i];
	writeFloatLines(m.getName(), values, 9, 3);
	return true;
}

bool XmlSerializer::operator>>(const Member<Vector4>& m)
{
	const Vector4& v = *m;
	const float values[] = { v.x, v.y, v.z, v.w };
	writeFloats(m.getName(), values, 4);
	return true;
}

bool XmlSerializer::operator>>(const Member<Vector2>& m)
{
	const Vector2& v = *m;
	const float values[] = { v.x, v.y };
	writeFloats(m.getName(), values, 2);
	return true;
}

bool XmlSerializer::operator>>(const Member<SimdScalar>& m)
{
	const float value = (*m).get();
	writeFloats(m.getName(), &value, 1);
	return true;
}

// Channels are written as whole numbers from 0 to 255 in the order r, g, b, a; opaque red gives
// "255, 0, 0, 255".
bool XmlSerializer::operator>>(const Member<ColorRgba8>& m)
{
	const ColorRgba8& color = *m;
	const uint8_t values[] = { color.r, color.g, color.b, color.a };
	core::FormatBuffer buffer;
	m_output << m_indent << L"<" << m.getName() << L">";
	for (int i = 0; i < 4; ++i)
	{
		if (i > 0)
			m_output << L", ";
		m_output << core::formatUInt32(buffer, values[i]);
	}
	m_output << L"</" << m.getName() << L">" << Endl;
	return true;
}

bool XmlSerializer::operator>>(const Member<Path>& m)
{
	writeText(m.getName(), m->getText());
	return true;
}

bool XmlSerializer::operator>>(const Member<Guid>& m)
{
	// An invalid GUID formats as all zeros, which would read back as a valid one: it is left empty.
	if (!m->isValid())
		writeText(m.getName(), std::wstring());
	else
		writeValue(m.getName(), m->format().c_str());
	return true;
}

bool XmlSerializer::operator>>(const Member<std::wstring>& m)
{
	if (m.isVerbatim())
		writeVerbatim(m.getName(), *m);
	else
		writeText(m.getName(), *m);
	return true;
}

// Widened first, so that narrow strings get the same escaping as wide ones.
bool XmlSerializer::operator>>(const Member<std::string>& m)
{
	writeText(m.getName(), core::narrowToWide(*m));
	return true;
}

bool XmlSerializer::operator>>(const Member<double>& m)
{
	core::FormatBuffer buffer;
	writeValue(m.getName(), core::formatDouble(Decimals, buffer, *m));
	return true;
}

bool XmlSerializer::operator>>(const Member<float>& m)
{
	const float value = *m;
	writeFloats(m.getName(), &value, 1);
	return true;
}

bool XmlSerializer::operator>>(const Member<uint64_t>& m)
{
	core::FormatBuffer buffer;
	writeValue(m.getName(), core::formatUInt64(buffer, *m));
	return true;
}

bool XmlSerializer::operator>>(const Member<int64_t>& m)
{
	core::FormatBuffer buffer;
	writeValue(m.getName(), core::formatInt64(buffer, *m));
	return true;
}

bool XmlSerializer::operator>>(const Member<uint32_t>& m)
{
	core::FormatBuffer buffer;
	writeValue(m.getName(), core::formatUInt32(buffer, *m));
	return true;
}

bool XmlSerializer::operator>>(const Member<int32_t>& m)
{
	core::FormatBuffer buffer;
	writeValue(m.getName(), core::formatInt32(buffer, *m));
	return true;
}

bool XmlSerializer::operator>>(const Member<uint16_t>& m)
{
	core::FormatBuffer buffer;
	writeValue(m.getName(), core::formatUInt16(buffer, *m));
	return true;
}

bool XmlSerializer::operator>>(const Member<int16_t>& m)
{
	core::FormatBuffer buffer;
	writeValue(m.getName(), core::formatInt16(buffer, *m));
	return true;
}

// Goes through the 16-bit formatter, so the byte comes out as a number: 65 is written "65", not
// "A".
bool XmlSerializer::operator>>(const Member<uint8_t>& m)
{
	core::FormatBuffer buffer;
	writeValue(m.getName(), core::formatUInt16(buffer, *m));
	return true;
}

// Widening to 16 bits keeps the sign, so -5 is written "-5".
bool XmlSerializer::operator>>(const Member<int8_t>& m)
{
	core::FormatBuffer buffer;
	writeValue(m.getName(), core::formatInt16(buffer, *m));
	return true;
}

bool XmlSerializer::operator>>(const Member<bool>& m)
{
	writeValue(m.getName(), *m ? L"true" : L"false");
	return true;
}

}
