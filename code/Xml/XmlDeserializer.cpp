/*
 * Turns the parser's events into member values, finding each member by name among the children of
 * the element being read. enterElement stops just after the member's start tag, or queues what it
 * searched for replay; leaveElement then skips to the matching end tag. Each successful enter
 * needs one matching pop of m_elements, whose path is the key under which objects are recorded for
 * later ref attributes. next hides whether an event is pushed back, replayed or fresh. Simple
 * values pass through the shared m_text and m_numbers, which the next read overwrites.
 */
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include "Core/Guid.h"
#include "Core/Io/IStream.h"
#include "Core/Io/Path.h"
#include "Core/Log/Log.h"
#include "Core/Math/ColorRgba8.h"
#include "Core/Math/Matrix33.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/SimdScalar.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"
#include "Core/Misc/Base64.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/InlineObjectMember.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Xml/XmlDeserializer.h"

namespace korvane::xml
{
namespace
{

bool isSpace(wchar_t c)
{
	return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// The characters a number (inf and nan included) can be made of; anything else ends it.
bool isNumberCharacter(wchar_t c)
{
	// Only ASCII passes, which is what lets parseReal narrow each character to char without loss.
	return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'.' || c == L'+' || c == L'-';
}

/*! The longest number at the start of [at, end) after white space: sign, digits, fraction,
 * exponent, or "inf" and "nan", which the writer gives for those values. False when there is
 * none or it is out of range for Real.
 */
template <typename Real>
bool parseReal(const wchar_t* at, const wchar_t* end, Real& outValue)
{
	while (at < end && isSpace(*at))
		++at;
	// std::from_chars takes no leading plus, so it is skipped here; "+-5" is refused, as it would
	// otherwise read as -5.
	if (at < end && *at == L'+')
	{
		++at;
		if (at < end && *at == L'-')
			return false;
	}

	// Formatted numbers are short; only hand-written digit strings need the heap.
	char local[128];
	std::string heap;
	char* digits = local;
	size_t length = 0;
	while (at + length < end && isNumberCharacter(at[length]))
		++length;
	if (length > sizeof(local))
	{
		heap.resize(length);
		digits = heap.data();
	}
	for (size_t i = 0; i < length; ++i)
		digits[i] = char(at[i]);

	const auto result = std::from_chars(digits, digits + length, outValue, std::chars_format::general);
	// Characters left over after the number are no error: "12px" gives 12.
	return result.ec == std::errc() && result.ptr != digits;
}

template <typename Real>
Real parseReal(const std::wstring& text, Real defaultValue)
{
	// May stay uninitialised, because it is read only when the parse succeeded.
	Real value;
	return parseReal(text.data(), text.data() + text.size(), value) ? value : defaultValue;
}

// The integer part of a colour component, kept as its low 8 bits.
uint8_t toByte(float value)
{
	// Converting NaN, an infinity or a value beyond the int64_t range to an integer is undefined,
	// so these become 0 first.
	if (!std::isfinite(value) || std::fabs(value) >= 9.0e18f)
		return 0;
	// The value wraps rather than clamps: 300.7 gives 300 and then 44, and -1 gives 255.
	return uint8_t(uint64_t(int64_t(value)) & 0xFF);
}

// The result points into the event's own string, so it must be used or copied before next moves
// on. Null means that the attribute is absent, which differs from an empty one.
const wchar_t* findAttribute(const PullEvent& event, const wchar_t* name)
{
	for (const auto& attribute : event.attributes)
	{
		if (attribute.first == name)
			return attribute.second.c_str();
	}
	return nullptr;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.xml.XmlDeserializer", XmlDeserializer, Serializer)

XmlDeserializer::XmlDeserializer(IStream* stream)
:	m_parser(stream)
,	m_event(&m_parser.getEvent())
{
	m_numbers.reserve(16);
}

XmlDeserializer::~XmlDeserializer() = default;

Direction XmlDeserializer::getDirection() const
{
	return Direction::Read;
}

PullEventKind XmlDeserializer::next()
{
	// Counts deliveries from all three sources; pushBack and a failed search take their share off
	// again, so equal positions mean that nothing was consumed.
	++m_position;
	if (m_pushBackCount > 0)
	{
		// m_event still points at the event being repeated. This check must come before the replay
		// queue, whose events lie after the current one.
		--m_pushBackCount;
		return m_event->kind;
	}
	if (!m_replay.empty())
	{
		// Moved out before the pop destroys the queue's entry; m_replayed keeps it alive as the
		// current event.
		m_replayed = std::move(m_replay.front());
		m_replay.pop_front();
		m_event = &m_replayed;
		return m_replayed.kind;
	}
	const PullEventKind kind = m_parser.next();
	// m_event may still point at m_replayed after a replay, so it is set back to the parser's
	// event.
	m_event = &m_parser.getEvent();
	return kind;
}

void XmlDeserializer::pushBack()
{
	--m_position;
	++m_pushBackCount;
}

bool XmlDeserializer::enterElement(const wchar_t* name)
{
	// Entered before the search is known to succeed; the failure path below cancels it, so that a
	// missing member does not use up a sibling index.
	m_elements.enter(name);

	// Only children of the element being read are candidates: elements inside other children
	// (objects, arrays, members of newer data) are skipped whole. What the search goes through
	// is kept until the member is found, so that a missing member takes none of the members
	// after it with it.
	m_searched.clear();
	int32_t depth = 0;
	for (;;)
	{
		const PullEventKind kind = next();
		if (kind == PullEventKind::ElementStart && depth == 0 && event().value == name)
		{
			m_searched.clear();
			return true;
		}
		// Copied, because the following next overwrites the current event.
		m_searched.push_back(event());
		if (kind == PullEventKind::ElementStart)
			++depth;
		else if (kind == PullEventKind::ElementEnd)
		{
			// The element being read ends without the member.
			if (depth == 0)
				break;
			--depth;
		}
		else if (kind == PullEventKind::DocumentEnd)
			break;
		else if (kind == PullEventKind::None)
		{
			if (!m_parserFailed)
				log::error << L"Invalid response from parser when entering element \"" << name << L"\"" << Endl;
			m_parserFailed = true;
			break;
		}
	}

	// If the element holds only empty a and b, a search for c passes two starts, two ends and the
	// parent's end. The position drops by those five, and they go in front of whatever is still
	// queued, which keeps document order.
	m_position -= m_searched.size();
	m_replay.insert(m_replay.begin(), std::make_move_iterator(m_searched.begin()), std::make_move_iterator(m_searched.end()));
	m_searched.clear();
	m_elements.cancel();
	return false;
}

bool XmlDeserializer::leaveElement(const wchar_t* name)
{
	// Popped before the skipping starts, so the stack stays balanced even when the document ends
	// early.
	m_elements.leave();

	int32_t depth = 0;
	for (;;)
	{
		const PullEventKind kind = next();
		if (kind == PullEventKind::ElementStart)
			++depth;
		else if (kind == PullEventKind::ElementEnd)
		{
			// At depth 0 this end tag belongs to the element entered last, provided that the
			// caller has left every element nested in it.
			if (depth == 0)
				return event().value == name;
			--depth;
		}
		else if (kind == PullEventKind::DocumentEnd || kind == PullEventKind::None)
			return false;
	}
}

bool XmlDeserializer::readText(const wchar_t* name)
{
	if (!enterElement(name))
		return false;
	m_text.clear();
	// Only text directly after the start tag counts; anything from the first nested element on is
	// skipped. In an empty element this event is the end tag, which has to be pushed back for
	// leaveElement to find it.
	if (next() == PullEventKind::Text)
		m_text = event().value;
	else
		pushBack();
	return leaveElement(name);
}

bool XmlDeserializer::readNumbers(const wchar_t* name, size_t count)
{
	if (!readText(name))
		return false;

	m_numbers.clear();
	const wchar_t* text = m_text.data();
	const size_t size = m_text.size();
	// Leading commas are skipped, but an empty field further on counts as 0: "1,2,,3" gives 1, 2,
	// 0, 3.
	size_t position = m_text.find_first_not_of(L',');
	if (position == std::wstring::npos)
		position = size;

	while (m_numbers.size() < count && position < size)
	{
		size_t comma = m_text.find(L',', position);
		if (comma == std::wstring::npos)
			comma = size;
		float value = 0.0f;
		if (!parseReal(text + position, text + comma, value))
			value = 0.0f;
		m_numbers.push_back(value);
		// With count 2, "1,2," leaves position at the size, 4, and passes, while "1,2,3" leaves it
		// at the 3, which is added as a third number and makes the read fail.
		position = comma + 1;
	}

	// Anything after the last expected number, other than one closing comma, is one number too many.
	if (m_numbers.size() == count && position < size)
	{
		float value = 0.0f;
		if (!parseReal(text + position, text + size, value))
			value = 0.0f;
		m_numbers.push_back(value);
	}
	return m_numbers.size() == count;
}

// Expects the current event to be the start tag just entered, since the attributes are taken from
// it. A ref attribute wins over a type; an element with neither stands for null.
bool XmlDeserializer::readObjectReference(const ObjectRefMember<void>& m)
{
	const PullEvent& element = event();
	const wchar_t* ref = findAttribute(element, L"ref");
	const wchar_t* typeName = findAttribute(element, L"type");

	if (ref)
	{
		auto found = m_objects.find(ref);
		if (found == m_objects.end())
		{
			log::error << L"No such reference, \"" << ref << L"\"" << Endl;
			return false;
		}
		// Null when the ref names an element that was itself read as null; then there is no type
		// to check.
		Object* object = found->second.object;
		if (object && !acceptType(m, object->getTypeInfo()))
			return false;
		*m = object;
		return true;
	}

	if (!typeName)
	{
		// Recorded although null, so that a later ref to this path resolves instead of being
		// reported as unknown.
		m_objects[m_elements.path()] = { nullptr, nullptr };
		*m = nullptr;
		return true;
	}

	// Copied: reading the members moves the parser's current event on.
	const std::wstring type = typeName;
	// Read while the start tag is still the current event; without the attribute the version is 0.
	const wchar_t* versionText = findAttribute(element, L"version");
	const int32_t version = versionText ? core::parseInt32(versionText, 0) : 0;

	const TypeInfo* typeInfo = TypeInfo::find(type);
	if (!typeInfo)
	{
		log::error << L"No such type, \"" << type << L"\"" << Endl;
		return false;
	}
	// Checked before the instance is created, so an unsuitable type is never constructed.
	if (!acceptType(m, *typeInfo))
		return false;

	Ref<Object> object = typeInfo->createInstance();
	if (!object)
	{
		log::error << L"Unable to instanciate type \"" << type << L"\"" << Endl;
		return false;
	}

	// Recorded before the members, so that references inside to it or to its owners resolve.
	m_objects[m_elements.path()] = { object.ptr(), object };
	if (!serializeObject(static_cast<ISerializable*>(object.ptr()), version))
	{
		log::error << L"Unable to serialize object of type \"" << type << L"\"" << Endl;
		return false;
	}
	*m = object.ptr();
	return true;
}

bool XmlDeserializer::operator>>(const EnumMemberBase& m)
{
	// The cast selects the CompositeMember overload; without it the call would come back to this
	// one.
	return *this >> static_cast<const CompositeMember&>(m);
}

bool XmlDeserializer::operator>>(const CompositeMember& m)
{
	// A member that is not compound has no element of its own: its parts are looked for directly
	// in the element being read.
	if (!m.isCompound())
		return m.serialize(*this);
	if (!enterElement(m.getName()))
		return false;
	const bool result = m.serialize(*this);
	// Called even when the member failed, and so not folded into the return expression, to put the
	// reader behind this element for the members that follow.
	const bool left = leaveElement(m.getName());
	return result && left;
}

bool XmlDeserializer::operator>>(const ArrayMember& m)
{
	if (!enterElement(m.getName()))
		return false;
	m.reserve(0);

	uint32_t index = 0;
	int32_t depth = 0;
	for (;;)
	{
		const PullEventKind kind = next();
		if (kind == PullEventKind::ElementStart)
		{
			// Only direct children count: an "item" nested in some other child has depth above 0
			// and is skipped with it.
			if (depth == 0 && event().value == L"item")
			{
				// The element's own read searches for its start tag, so the tag has to be
				// delivered again.
				pushBack();
				// Taken after the push-back: an element that consumes its start and end tags moves
				// from, say, 10 to 12, while one that finds nothing is put back to 10.
				const uint64_t before = m_position;
				// An element that did not even take its start tag would be read again forever.
				if (!m.serialize(*this, index) || m_position == before)
				{
					leaveElement(m.getName());
					return false;
				}
				++index;
				continue;
			}
			++depth;
		}
		else if (kind == PullEventKind::ElementEnd)
		{
			if (depth == 0)
				break;
			--depth;
		}
		else if (kind == PullEventKind::DocumentEnd || kind == PullEventKind::None)
			break;
	}

	// The loop has already consumed the array's end tag, so only the stack is popped; leaveElement
	// would skip on through the parent.
	m_elements.leave();
	return true;
}

bool XmlDeserializer::operator>>(const DataMember& m)
{
	if (!enterElement(m.getName()))
		return false;

	std::vector<uint8_t> bytes;
	// Text is decoded and an immediate end tag means no data; a nested element in this place makes
	// the member fail.
	const PullEventKind kind = next();
	if (kind == PullEventKind::Text)
		bytes = Base64::decode(event().value);
	else
	{
		pushBack();
		if (kind != PullEventKind::ElementEnd)
		{
			leaveElement(m.getName());
			return false;
		}
	}

	// On entry getSize gives the room in the buffer; on success it is set to the number of bytes
	// stored. Data that does not fit is refused whole, with the buffer untouched.
	if (bytes.size() > m.getSize())
	{
		leaveElement(m.getName());
		return false;
	}
	if (!bytes.empty())
		std::memcpy(m.getBuffer(), bytes.data(), bytes.size());
	m.getSize() = uint32_t(bytes.size());
	return leaveElement(m.getName());
}

bool XmlDeserializer::operator>>(const ObjectRefMember<void>& m)
{
	if (!enterElement(m.getName()))
		return false;
	if (!readObjectReference(m))
	{
		// Also passes over the contents of an object that could not be read, such as one of an
		// unknown type.
		leaveElement(m.getName());
		return false;
	}
	return leaveElement(m.getName());
}

bool XmlDeserializer::operator>>(const InlineObjectMember& m)
{
	if (!enterElement(m.getName()))
		return false;
	const wchar_t* versionText = findAttribute(event(), L"version");
	const int32_t version = versionText ? core::parseInt32(versionText, 0) : 0;

	ISerializable& object = m.getObject();
	// Recorded before its members are read, so that a ref inside the object can already name it.
	// Nothing is held, because the object lives in its owner.
	m_objects[m_elements.path()] = { &object, nullptr };
	if (!serializeObject(&object, version))
	{
		leaveElement(m.getName());
		return false;
	}
	return leaveElement(m.getName());
}

bool XmlDeserializer::operator>>(const Member<Quaternion>& m)
{
	if (!readNumbers(m.getName(), 4))
		return false;
	*m = Quaternion(m_numbers[0], m_numbers[1], m_numbers[2], m_numbers[3]);
	return true;
}

bool XmlDeserializer::operator>>(const Member<Matrix44>& m)
{
	if (!readNumbers(m.getName(), 16))
		return false;
	// Line k holds component k of each stored vector.
	Matrix44& matrix = *m;
	for (int k = 0; k < 4; ++k)
	{
		// The numbers come line by line: number 6 has k = 1 and c = 2 and goes to matrix(2, 1).
		for (int c = 0; c < 4; ++c)
			matrix(c, k) = m_numbers[k * 4 + c];
	}
	return true;
}

bool XmlDeserializer::operator>>(const Member<Matrix33>& m)
{
	if (!readNumbers(m.getName(), 9))
		return false;
	Matrix33& matrix = *m;
	for (int i = 0; i < 9; ++i)
		matrix[i] = m_numbers[i];
	return true;
}

bool XmlDeserializer::operator>>(const Member<Vector4>& m)
{
	if (!readNumbers(m.getName(), 4))
		return false;
	*m = Vector4(m_numbers[0], m_numbers[1], m_numbers[2], m_numbers[3]);
	return true;
}

bool XmlDeserializer::operator>>(const Member<Vector2>& m)
{
	if (!readNumbers(m.getName(), 2))
		return false;
	*m = Vector2(m_numbers[0], m_numbers[1]);
	return true;
}

bool XmlDeserializer::operator>>(const Member<SimdScalar>& m)
{
	// Fails only if the element is missing or not properly closed. Text that is no number still
	// succeeds and stores a signalling NaN; the float and double reads do the same.
	if (!readText(m.getName()))
		return false;
	*m = SimdScalar(parseReal<float>(m_text, std::numeric_limits<float>::signaling_NaN()));
	return true;
}

bool XmlDeserializer::operator>>(const Member<ColorRgba8>& m)
{
	if (!readNumbers(m.getName(), 4))
		return false;
	*m = ColorRgba8(toByte(m_numbers[0]), toByte(m_numbers[1]), toByte(m_numbers[2]), toByte(m_numbers[3]));
	return true;
}

bool XmlDeserializer::operator>>(const Member<Path>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = Path(m_text);
	return true;
}

bool XmlDeserializer::operator>>(const Member<Guid>& m)
{
	if (!readText(m.getName()))
		return false;
	// Empty is how an invalid GUID is written.
	Guid guid;
	if (!m_text.empty() && !guid.create(m_text))
		return false;
	*m = guid;
	return true;
}

bool XmlDeserializer::operator>>(const Member<std::wstring>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = m_text;
	return true;
}

bool XmlDeserializer::operator>>(const Member<std::string>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = core::wideToNarrow(m_text);
	return true;
}

bool XmlDeserializer::operator>>(const Member<double>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = parseReal<double>(m_text, std::numeric_limits<double>::signaling_NaN());
	return true;
}

bool XmlDeserializer::operator>>(const Member<float>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = parseReal<float>(m_text, std::numeric_limits<float>::signaling_NaN());
	return true;
}

bool XmlDeserializer::operator>>(const Member<uint64_t>& m)
{
	// As in the other integer reads, text that does not parse gives 0 and the member still counts
	// as read.
	if (!readText(m.getName()))
		return false;
	*m = core::parseInteger<uint64_t>(m_text).value_or(0);
	return true;
}

bool XmlDeserializer::operator>>(const Member<int64_t>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = core::parseInteger<int64_t>(m_text).value_or(0);
	return true;
}

bool XmlDeserializer::operator>>(const Member<uint32_t>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = core::parseInteger<uint32_t>(m_text).value_or(0);
	return true;
}

bool XmlDeserializer::operator>>(const Member<int32_t>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = core::parseInt32(m_text, 0);
	return true;
}

bool XmlDeserializer::operator>>(const Member<uint16_t>& m)
{
	// Parsed at 32 bits and then cut to the low 16, so 70000 gives 4464. The narrower reads below
	// work the same way.
	if (!readText(m.getName()))
		return false;
	*m = uint16_t(core::parseInt32(m_text, 0));
	return true;
}

bool XmlDeserializer::operator>>(const Member<int16_t>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = int16_t(core::parseInt32(m_text, 0));
	return true;
}

bool XmlDeserializer::operator>>(const Member<uint8_t>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = uint8_t(core::parseInteger<uint32_t>(m_text).value_or(0));
	return true;
}

bool XmlDeserializer::operator>>(const Member<int8_t>& m)
{
	if (!readText(m.getName()))
		return false;
	*m = int8_t(core::parseInt32(m_text, 0));
	return true;
}

bool XmlDeserializer::operator>>(const Member<bool>& m)
{
	// Only the exact text "true" gives true; anything else, "1" and "True" included, reads as
	// false without failing.
	if (!readText(m.getName()))
		return false;
	*m = m_text == L"true";
	return true;
}

}
