#pragma once

#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "Core/Io/IStream.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/Serialization/Serializer.h"

namespace korvane
{

/*! The compact binary form: raw little-endian values in member order, with no names, header or
 * padding. Each object is written once per stream and referred to by number afterwards; each
 * class name is written once and referred to by index afterwards.
 *
 * Reads when the stream can be read at construction, else writes. One serializer serves one
 * graph; objects read stay referenced until it is destroyed.
 */
class BinarySerializer : public Serializer
{
	KORVANE_RTTI_CLASS;

public:
	explicit BinarySerializer(IStream* stream);

	~BinarySerializer() override;

	Direction getDirection() const override;

	bool operator>>(const EnumMemberBase& m) override;
	bool operator>>(const CompositeMember& m) override;
	bool operator>>(const ArrayMember& m) override;
	bool operator>>(const DataMember& m) override;
	bool operator>>(const ObjectRefMember<void>& m) override;
	bool operator>>(const InlineObjectMember& m) override;
	bool operator>>(const Member<Quaternion>& m) override;
	bool operator>>(const Member<Matrix44>& m) override;
	bool operator>>(const Member<Matrix33>& m) override;
	bool operator>>(const Member<Vector4>& m) override;
	bool operator>>(const Member<Vector2>& m) override;
	bool operator>>(const Member<SimdScalar>& m) override;
	bool operator>>(const Member<ColorRgba8>& m) override;
	bool operator>>(const Member<Path>& m) override;
	bool operator>>(const Member<Guid>& m) override;
	bool operator>>(const Member<std::wstring>& m) override;
	bool operator>>(const Member<std::string>& m) override;
	bool operator>>(const Member<double>& m) override;
	bool operator>>(const Member<float>& m) override;
	bool operator>>(const Member<uint64_t>& m) override;
	bool operator>>(const Member<int64_t>& m) override;
	bool operator>>(const Member<uint32_t>& m) override;
	bool operator>>(const Member<int32_t>& m) override;
	bool operator>>(const Member<uint16_t>& m) override;
	bool operator>>(const Member<int16_t>& m) override;
	bool operator>>(const Member<uint8_t>& m) override;
	bool operator>>(const Member<int8_t>& m) override;
	bool operator>>(const Member<bool>& m) override;

private:
	struct TypeRead
	{
		std::wstring name;
		const TypeInfo* type;
	};

	Ref<IStream> m_stream;
	Direction m_direction;
	std::vector<Ref<Object>> m_objectsRead;
	std::map<uint64_t, Ref<Object>> m_objectsReadUnordered;
	std::unordered_map<const Object*, uint64_t> m_objectsWritten;
	uint64_t m_nextObjectNumber = 1;
	std::vector<TypeRead> m_typesRead;
	std::unordered_map<const TypeInfo*, uint32_t> m_typesWritten;
	uint32_t m_nextTypeIndex = 0;
	uint64_t m_bytesRead = 0;
	bool m_ended = false;
	std::vector<uint8_t> m_buffer;
	Utf8Encoding m_encoding;

	/*! Inside an object, bytes are read from a seekable stream a block at a time and taken from
	 * here; what is left when the outermost object ends goes back to the stream by a seek, so
	 * the stream stands just after the object as if read value by value.
	 */
	static constexpr int32_t ReadAheadSize = 4096;
	bool m_canReadAhead = false;
	int32_t m_readDepth = 0;
	int32_t m_aheadAt = 0;
	int32_t m_aheadEnd = 0;
	std::vector<uint8_t> m_ahead;

	bool readBlock(void* block, int32_t count);

	bool writeBlock(const void* block, int32_t count);

	template <typename T>
	bool readValue(T& value)
	{
		if (m_aheadEnd - m_aheadAt >= int32_t(sizeof(T)))
		{
			std::memcpy(&value, m_ahead.data() + m_aheadAt, sizeof(T));
			m_aheadAt += int32_t(sizeof(T));
			m_bytesRead += sizeof(T);
			return true;
		}
		return readBlock(&value, int32_t(sizeof(T)));
	}

	//! Seeks the stream back over the bytes read ahead but not used; false when it did not get there.
	bool giveBackReadAhead();

	template <typename T>
	bool writeValue(const T& value) { return writeBlock(&value, int32_t(sizeof(T))); }

	//! Writes or reads the value as it lies in memory, as the direction says.
	template <typename T>
	bool transferValue(T& value) { return m_direction == Direction::Write ? writeValue(value) : readValue(value); }

	bool readFloats(float* values, int32_t count);

	bool writeFloats(const float* values, int32_t count);

	bool readBytes(uint32_t count);

	bool readText(std::wstring& outText);

	bool readTextBytes(uint32_t count, std::wstring& outText);

	bool writeText(const std::wstring& text);

	bool readObjectReference(const ObjectRefMember<void>& m);

	//! Fails the read; names a stream that ends inside the outermost object's header.
	bool headerFailed(const ObjectRefMember<void>& m, bool outermost) const;

	bool writeObjectReference(const ObjectRefMember<void>& m);

	Object* findObjectRead(uint64_t number) const;

	//! False when the number stands for an object already.
	bool enterObjectRead(uint64_t number, Ref<Object>&& object);
};

}
