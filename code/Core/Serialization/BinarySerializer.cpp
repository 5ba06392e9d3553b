/*
 * Moves an object graph between memory and a stream as raw values, in either direction through the
 * same operators. Values and text pass through readBlock and writeBlock, which turn short
 * transfers into failures. Object references carry the graph: each new object gets a number and
 * its class an index, and both are entered in tables before the members follow, so nested
 * references see the same tables on both sides. Reading must therefore repeat the exact order of
 * writing, since nothing in the stream tells where a value begins. A failure is passed up as
 * false, and the stream is not rewound to before the failed value.
 */
#include <algorithm>
#include <bit>
#include <cstring>
#include "Core/Guid.h"
#include "Core/Io/Path.h"
#include "Core/Log/Log.h"
#include "Core/Math/ColorRgba8.h"
#include "Core/Math/Matrix33.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/SimdScalar.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/InlineObjectMember.h"
#include "Core/Serialization/ObjectRefMember.h"

// Values go to and from the stream as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the binary form is little-endian");

namespace korvane
{
namespace
{

// Flag byte ahead of an object's number. Reading takes 0x00 as a new object and any other value as
// a repeat.
const uint8_t FlagNew = 0x00;
const uint8_t FlagRepeat = 0xFF;
// Tells the two uses of the type field apart. With the bit set the rest is an index, so 0x80000002
// is the third class named so far; with it clear the field is the byte length of a name that
// follows, so 0x00000002 announces two bytes of text.
const uint32_t TypeIndexBit = 0x80000000u;

/*! Counts read from damaged data are not trusted with memory: at most this many elements are
 * reserved ahead of reading them unless the stream still holds a byte for each, and text is
 * taken in chunks of this size, so memory grows only with data that actually arrives.
 */
const uint32_t TrustedCount = 4096;
// Size of the first piece of a text, in bytes; later pieces may be larger.
const uint32_t ReadChunk = 65536;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.BinarySerializer", BinarySerializer, Serializer)

BinarySerializer::BinarySerializer(IStream* stream)
:	m_stream(stream)
,	m_direction((stream && stream->canRead()) ? Direction::Read : Direction::Write)
,	m_canReadAhead(m_direction == Direction::Read && stream->canSeek())
{
}

BinarySerializer::~BinarySerializer() = default;

Direction BinarySerializer::getDirection() const
{
	return m_direction;
}

// Fills the whole block or fails. Bytes read ahead are used up first: a request for 10 with 6 left
// copies those 6, refills the buffer and copies the other 4.
bool BinarySerializer::readBlock(void* block, int32_t count)
{
	// A stream may deliver less than asked before its end; only nothing at all ends the data.
	uint8_t* to = static_cast<uint8_t*>(block);
	while (count > 0)
	{
		if (m_aheadAt < m_aheadEnd)
		{
			const int32_t taken = std::min(count, m_aheadEnd - m_aheadAt);
			std::memcpy(to, m_ahead.data() + m_aheadAt, size_t(taken));
			m_aheadAt += taken;
			to += taken;
			count -= taken;
			m_bytesRead += uint64_t(taken);
			continue;
		}
		// Reading ahead is limited to the inside of an object, because only the end of the
		// outermost one gives the surplus back. The buffer is empty here, so it can be
		// overwritten. Requests of 4096 bytes or more go straight to their destination.
		if (m_canReadAhead && m_readDepth > 0 && count < ReadAheadSize)
		{
			m_ahead.resize(ReadAheadSize);
			const int32_t got = m_stream->read(m_ahead.data(), ReadAheadSize);
			if (got <= 0)
			{
				m_ended = true;
				return false;
			}
			m_aheadAt = 0;
			m_aheadEnd = got;
			continue;
		}
		const int32_t got = m_stream->read(to, count);
		if (got <= 0)
		{
			m_ended = true;
			return false;
		}
		to += got;
		count -= got;
		m_bytesRead += uint64_t(got);
	}
	return true;
}

bool BinarySerializer::giveBackReadAhead()
{
	// With 4096 bytes fetched and 100 of them used, 3996 are unused and the stream has to step
	// back that far.
	const int32_t unused = m_aheadEnd - m_aheadAt;
	m_aheadAt = m_aheadEnd = 0;
	if (unused <= 0)
		return true;
	// A stream left past the object would hand its next reader bytes from the middle of it.
	const int32_t end = m_stream->tell();
	// The position reached is compared with the one wanted, so a seek that fails or stops
	// elsewhere fails the read.
	return end >= unused && m_stream->seek(IStream::SeekCurrent, -unused) == end - unused;
}

bool BinarySerializer::writeBlock(const void* block, int32_t count)
{
	// A null stream gets the write direction in the constructor and fails here on its first value.
	return m_stream && m_stream->write(block, count) == count;
}

bool BinarySerializer::readFloats(float* values, int32_t count)
{
	return readBlock(values, count * int32_t(sizeof(float)));
}

bool BinarySerializer::writeFloats(const float* values, int32_t count)
{
	for (int32_t i = 0; i < count; ++i)
	{
		if (!writeValue(values[i]))
			return false;
	}
	return true;
}

// On success m_buffer holds exactly `count` bytes, valid until the next text is read or written.
// For 200000 bytes the chunks are 65536, 65536 and 68928.
bool BinarySerializer::readBytes(uint32_t count)
{
	m_buffer.clear();
	size_t done = 0;
	while (done < count)
	{
		// Chunks grow with what has arrived, so a false count costs no more than the data present.
		const size_t chunk = std::min<size_t>({ count - done, std::max<size_t>(done, ReadChunk), size_t(INT32_MAX) });
		m_buffer.resize(done + chunk);
		if (!readBlock(m_buffer.data() + done, int32_t(chunk)))
			return false;
		done += chunk;
	}
	return true;
}

// The count is in encoded bytes, not characters.
bool BinarySerializer::readTextBytes(uint32_t count, std::wstring& outText)
{
	outText.clear();
	if (count == 0)
		return true;
	if (!readBytes(count))
		return false;

	// Each character pushed below uses up at least one byte, so the byte count is enough room for
	// the text.
	outText.reserve(count);
	const uint8_t* at = m_buffer.data();
	const uint8_t* end = at + count;
	while (at < end)
	{
		// In UTF-8 a byte below 0x80 is a whole character, so plain ASCII skips the decoder.
		if (*at < 0x80)
		{
			outText.push_back(wchar_t(*at++));
			continue;
		}
		wchar_t character = 0;
		const int32_t used = m_encoding.decode(at, int32_t(end - at), character);
		// Without progress the loop would stay at the same byte, so the whole text fails.
		if (used <= 0)
			return false;
		outText.push_back(character);
		at += used;
	}
	return true;
}

bool BinarySerializer::readText(std::wstring& outText)
{
	uint32_t count;
	if (!readValue(count))
		return false;
	return readTextBytes(count, outText);
}

bool BinarySerializer::writeText(const std::wstring& text)
{
	// Keeps the worst-case buffer size, and with it the encoded count, within an int32_t. That
	// also leaves the top bit of the count clear, which a class name needs to be told from a type
	// index.
	if (text.size() > size_t(INT32_MAX / IEncoding::MaxEncodedSize))
		return false;
	const int32_t length = int32_t(text.size());
	m_buffer.resize(size_t(length) * IEncoding::MaxEncodedSize);
	// Encoded into the buffer first, because the byte count has to precede the text.
	const int32_t count = m_encoding.encode(text.c_str(), length, m_buffer.data());
	if (!writeValue(uint32_t(count)))
		return false;
	return count == 0 || writeBlock(m_buffer.data(), count);
}

// Numbers start at 1, so object 1 sits at index 0. Number 0 would wrap around to a huge index and
// miss the vector.
Object* BinarySerializer::findObjectRead(uint64_t number) const
{
	if (number - 1 < m_objectsRead.size())
		return m_objectsRead[size_t(number - 1)];
	auto found = m_objectsReadUnordered.find(number);
	return found != m_objectsReadUnordered.end() ? found->second.ptr() : nullptr;
}

// With two objects entered, number 3 goes to the vector and number 7 to the map. Once the map is
// in use, the next number in sequence may already be in it, so it is looked up before it is
// accepted.
bool BinarySerializer::enterObjectRead(uint64_t number, Ref<Object>&& object)
{
	// Our writer numbers objects 1, 2, 3 ... in stream order; other numbering goes to the map.
	// A number is never given twice: replacing an object could free one still in use.
	if (number == m_objectsRead.size() + 1 && m_objectsReadUnordered.empty())
		m_objectsRead.push_back(std::move(object));
	else if (findObjectRead(number))
		return false;
	else if (number == m_objectsRead.size() + 1)
		m_objectsRead.push_back(std::move(object));
	else
		m_objectsReadUnordered.emplace(number, std::move(object));
	return true;
}

bool BinarySerializer::headerFailed(const ObjectRefMember<void>& m, bool outermost) const
{
	// Only a stream that ends before its first object is known; deeper cuts fail the member
	// being read, which its object's reader reports.
	if (outermost && m_ended)
		errorLog() << L"Unable to serialize \"" << m.getName() << L"\"; the data ends before its type and version" << Endl;
	return false;
}

// A new object is laid out as flag, 64-bit number, type field with the name if it is the first of
// its class, version, then members. Null and repeats end after the number.
bool BinarySerializer::readObjectReference(const ObjectRefMember<void>& m)
{
	const bool outermost = getCurrentObject() == nullptr;
	uint8_t flag;
	uint64_t number;
	if (!readValue(flag) || !readValue(number))
		return headerFailed(m, outermost);

	// Zero means null whatever the flag says.
	if (number == 0)
	{
		*m = nullptr;
		return true;
	}

	if (flag != FlagNew)
	{
		// Only objects entered earlier are found, so a reference forward in the stream fails. The
		// type is checked again, since this member may accept other classes than the one that
		// first brought the object in.
		Object* object = findObjectRead(number);
		if (!object || !acceptType(m, object->getTypeInfo()))
			return false;
		*m = object;
		return true;
	}

	uint32_t typeField;
	if (!readValue(typeField))
		return headerFailed(m, outermost);

	const TypeRead* typeRead;
	if (typeField & TypeIndexBit)
	{
		const uint32_t index = typeField & ~TypeIndexBit;
		if (index >= m_typesRead.size())
		{
			errorLog() << L"Unable to serialize \"" << m.getName() << L"\"; no type of index " << index << Endl;
			return false;
		}
		typeRead = &m_typesRead[index];
	}
	else
	{
		std::wstring typeName;
		if (!readTextBytes(typeField, typeName))
			return headerFailed(m, outermost);
		const TypeInfo* type = TypeInfo::find(typeName);
		// The name is kept beside the pointer so that the messages below can still give it when
		// the type was not found.
		m_typesRead.push_back({ std::move(typeName), type });
		typeRead = &m_typesRead.back();
	}

	if (!typeRead->type)
	{
		errorLog() << L"Unable to serialize \"" << m.getName() << L"\"; no such type \"" << typeRead->name << L"\"" << Endl;
		return false;
	}
	// Checked before creation, so that a class the member does not accept is never instantiated
	// from the data.
	if (!acceptType(m, *typeRead->type))
		return false;

	Ref<Object> created = typeRead->type->createInstance();
	if (!created)
	{
		errorLog() << L"Unable to serialize \"" << m.getName() << L"\"; unable to create type \"" << typeRead->name << L"\"" << Endl;
		return false;
	}

	int32_t version;
	if (!readValue(version))
		return headerFailed(m, outermost);

	// Entered before its members, so that references back to it from inside resolve; from
	// here on the table keeps it alive.
	Object* object = created.ptr();
	if (!enterObjectRead(number, std::move(created)))
		return false;
	// Members may name further classes and move m_typesRead, so typeRead must not be used from
	// here on. If they fail, the member keeps its old value while the table goes on owning the
	// partly read object.
	if (!serializeObject(static_cast<ISerializable*>(object), version))
		return false;

	*m = object;
	return true;
}

bool BinarySerializer::writeObjectReference(const ObjectRefMember<void>& m)
{
	// Null takes nine bytes: the new-object flag and a zero number.
	Object* object = *m;
	if (!object)
		return writeValue(FlagNew) && writeValue(uint64_t(0));

	// Objects are recognised by address, so they must stay alive until the whole graph is written;
	// a new object at a freed address would be written as a repeat of the old one.
	auto written = m_objectsWritten.find(object);
	if (written != m_objectsWritten.end())
		return writeValue(FlagRepeat) && writeValue(written->second);

	const TypeInfo& type = object->getTypeInfo();
	// Tested before the first byte is written, so an object that cannot be serialized leaves no
	// partial header.
	ISerializable* serializable = checkedCast<ISerializable>(object);
	if (!serializable)
	{
		errorLog() << L"Unable to serialize \"" << m.getName() << L"\"; type \"" << type.getName() << L"\" is not of type \"" << ISerializable::getClassTypeInfo().getName() << L"\"" << Endl;
		return false;
	}

	const uint64_t number = m_nextObjectNumber++;
	if (!writeValue(FlagNew) || !writeValue(number))
		return false;

	auto typeWritten = m_typesWritten.find(&type);
	if (typeWritten != m_typesWritten.end())
	{
		if (!writeValue(typeWritten->second | TypeIndexBit))
			return false;
	}
	else
	{
		if (!writeText(type.getName()))
			return false;
		// The index is given before the members are written, just as reading appends the name
		// before reading them. A class first met inside this object thus gets the next index on
		// both sides.
		m_typesWritten.emplace(&type, m_nextTypeIndex++);
	}

	const int32_t version = type.getVersion();
	if (!writeValue(version))
		return false;

	// Entered before its members, so that references back to it from inside are repeats.
	m_objectsWritten.emplace(object, number);
	return serializeObject(serializable, version);
}

bool BinarySerializer::operator>>(const EnumMemberBase& m)
{
	// The cast selects the composite overload; without it the call would come back here.
	return *this >> static_cast<const CompositeMember&>(m);
}

bool BinarySerializer::operator>>(const CompositeMember& m)
{
	return m.serialize(*this);
}

bool BinarySerializer::operator>>(const ArrayMember& m)
{
	if (m_direction == Direction::Write)
	{
		const uint32_t count = m.size();
		if (!writeValue(count))
			return false;
		for (uint32_t i = 0; i < count; ++i)
		{
			if (!m.serialize(*this, i))
				return false;
		}
		return true;
	}

	uint32_t count;
	if (!readValue(count))
		return false;

	// A count of 5000 with 6000 bytes left is reserved in full, while 1000000 with 500 left is cut
	// to 4096. Bytes read ahead have left the stream but are still to be used, so they are added.
	// A negative result from available() also leads to the cut.
	uint32_t reserved = count;
	if (reserved > TrustedCount)
	{
		const int32_t left = m_stream->available();
		if (left < 0 || reserved > uint32_t(left) + uint32_t(m_aheadEnd - m_aheadAt))
			reserved = TrustedCount;
	}
	m.reserve(reserved);

	// Runs to the full count, whatever was reserved.
	for (uint32_t i = 0; i < count; ++i)
	{
		// This counter rises when bytes are used, not when they are fetched ahead, so it shows
		// whether the element itself took any data.
		const uint64_t before = m_bytesRead;
		if (!m.serialize(*this, i))
			return false;
		// Elements that take no bytes would let a damaged count fill memory from nothing.
		if (m_bytesRead == before && i >= TrustedCount)
		{
			errorLog() << L"Unable to serialize \"" << m.getName() << L"\"; " << count << L" elements without data" << Endl;
			return false;
		}
	}
	return true;
}

bool BinarySerializer::operator>>(const DataMember& m)
{
	if (m_direction == Direction::Write)
	{
		const uint32_t count = m.getSize();
		if (count > uint32_t(INT32_MAX) || !writeValue(count))
			return false;
		return count == 0 || writeBlock(m.getBuffer(), int32_t(count));
	}

	uint32_t count;
	if (!readValue(count))
		return false;
	// When reading, the size starts as the room in the member's buffer and is then replaced by the
	// stored count. Data larger than that room fails before a byte of it is copied.
	if (count > m.getSize())
		return false;
	m.getSize() = count;
	return count == 0 || readBlock(m.getBuffer(), int32_t(count));
}

bool BinarySerializer::operator>>(const ObjectRefMember<void>& m)
{
	if (m_direction != Direction::Read)
		return writeObjectReference(m);
	// References nest through the members of objects, so the depth counts open ones. Only the
	// return to zero gives back the surplus, after a failure as well as a success.
	++m_readDepth;
	bool result = readObjectReference(m);
	if (--m_readDepth == 0 && !giveBackReadAhead())
		result = false;
	return result;
}

// Stores just a version before the members: no flag, number or class name. The object is not
// entered in the tables here, so a later reference does not resolve to it by way of this member.
bool BinarySerializer::operator>>(const InlineObjectMember& m)
{
	ISerializable& object = m.getObject();
	int32_t version;
	if (m_direction == Direction::Write)
	{
		version = object.getTypeInfo().getVersion();
		if (!writeValue(version))
			return false;
	}
	else if (!readValue(version))
		return false;
	return serializeObject(&object, version);
}

bool BinarySerializer::operator>>(const Member<Quaternion>& m)
{
	Quaternion& q = *m;
	if (m_direction == Direction::Write)
	{
		// Components are listed one by one, so the stored order x, y, z, w does not depend on how
		// the class lays them out. Vectors and colours do the same.
		const float values[] = { q.x, q.y, q.z, q.w };
		return writeFloats(values, 4);
	}
	float values[4];
	if (!readFloats(values, 4))
		return false;
	q = Quaternion(values[0], values[1], values[2], values[3]);
	return true;
}

bool BinarySerializer::operator>>(const Member<Matrix44>& m)
{
	Matrix44& matrix = *m;
	float values[16];
	if (m_direction == Direction::Write)
	{
		// Value i belongs to (i / 4, i % 4), so value 6 is element (1, 2). Reading uses the same
		// mapping.
		for (int i = 0; i < 16; ++i)
			values[i] = matrix(i / 4, i % 4);
		return writeFloats(values, 16);
	}
	if (!readFloats(values, 16))
		return false;
	for (int i = 0; i < 16; ++i)
		matrix(i / 4, i % 4) = values[i];
	return true;
}

bool BinarySerializer::operator>>(const Member<Matrix33>& m)
{
	Matrix33& matrix = *m;
	float values[9];
	if (m_direction == Direction::Write)
	{
		// Here the order is that of the matrix's own flat index, nine values without padding.
		for (int i = 0; i < 9; ++i)
			values[i] = matrix[i];
		return writeFloats(values, 9);
	}
	if (!readFloats(values, 9))
		return false;
	for (int i = 0; i < 9; ++i)
		matrix[i] = values[i];
	return true;
}

bool BinarySerializer::operator>>(const Member<Vector4>& m)
{
	Vector4& v = *m;
	if (m_direction == Direction::Write)
	{
		const float values[] = { v.x, v.y, v.z, v.w };
		return writeFloats(values, 4);
	}
	float values[4];
	if (!readFloats(values, 4))
		return false;
	v = Vector4(values[0], values[1], values[2], values[3]);
	return true;
}

bool BinarySerializer::operator>>(const Member<Vector2>& m)
{
	Vector2& v = *m;
	if (m_direction == Direction::Write)
	{
		const float values[] = { v.x, v.y };
		return writeFloats(values, 2);
	}
	float values[2];
	if (!readFloats(values, 2))
		return false;
	v = Vector2(values[0], values[1]);
	return true;
}

bool BinarySerializer::operator>>(const Member<SimdScalar>& m)
{
	if (m_direction == Direction::Write)
		return writeValue((*m).get());
	// Read into a local, so a failed read leaves the member as it was.
	float value;
	if (!readValue(value))
		return false;
	*m = SimdScalar(value);
	return true;
}

bool BinarySerializer::operator>>(const Member<ColorRgba8>& m)
{
	ColorRgba8& color = *m;
	uint8_t values[4];
	if (m_direction == Direction::Write)
	{
		values[0] = color.r;
		values[1] = color.g;
		values[2] = color.b;
		values[3] = color.a;
		return writeBlock(values, 4);
	}
	if (!readBlock(values, 4))
		return false;
	color = ColorRgba8(values[0], values[1], values[2], values[3]);
	return true;
}

bool BinarySerializer::operator>>(const Member<Path>& m)
{
	if (m_direction == Direction::Write)
		return writeText((*m).getText());
	std::wstring text;
	if (!readText(text))
		return false;
	*m = Path(text);
	return true;
}

// An invalid id takes one byte, a valid one that byte plus Guid::Size bytes of data. Reading
// accepts any non-zero marker as valid.
bool BinarySerializer::operator>>(const Member<Guid>& m)
{
	Guid& guid = *m;
	if (m_direction == Direction::Write)
	{
		if (!guid.isValid())
			return writeValue(uint8_t(0x00));
		return writeValue(uint8_t(0xFF)) && writeBlock(guid.getData(), Guid::Size);
	}
	uint8_t valid;
	if (!readValue(valid))
		return false;
	if (!valid)
	{
		guid = Guid();
		return true;
	}
	uint8_t data[Guid::Size];
	if (!readBlock(data, Guid::Size))
		return false;
	guid = Guid(data);
	return true;
}

bool BinarySerializer::operator>>(const Member<std::wstring>& m)
{
	if (m_direction == Direction::Write)
		return writeText(*m);
	return readText(*m);
}

bool BinarySerializer::operator>>(const Member<std::string>& m)
{
	// Narrow strings are widened first and so share the stored form of wide ones; either kind of
	// member can read what the other wrote.
	if (m_direction == Direction::Write)
		return writeText(core::narrowToWide(*m));
	std::wstring text;
	if (!readText(text))
		return false;
	*m = core::wideToNarrow(text);
	return true;
}

// The numeric overloads copy sizeof(T) bytes without a type mark. Changing a member from int32_t
// to int64_t would therefore shift everything read after it in existing data.
bool BinarySerializer::operator>>(const Member<double>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<float>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<uint64_t>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<int64_t>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<uint32_t>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<int32_t>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<uint16_t>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<int16_t>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<uint8_t>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<int8_t>& m)
{
	return transferValue(*m);
}

bool BinarySerializer::operator>>(const Member<bool>& m)
{
	// A whole byte is stored, whatever the size of bool. Reading goes through a uint8_t and a
	// comparison, because a byte such as 0x02 copied straight into a bool would not be a valid
	// value.
	if (m_direction == Direction::Write)
		return writeValue(uint8_t(*m ? 0xFF : 0x00));
	uint8_t value;
	if (!readValue(value))
		return false;
	*m = value != 0;
	return true;
}

}
