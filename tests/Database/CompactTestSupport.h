#pragma once

// Byte helpers and a stored object shared by the block file and compact database tests.

#include <cstdint>
#include <string>
#include "Core/Io/IStream.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"

namespace korvane::db::compacttest
{

inline uint32_t le32(const std::string& bytes, size_t at)
{
	return uint32_t(uint8_t(bytes[at])) | (uint32_t(uint8_t(bytes[at + 1])) << 8) |
		(uint32_t(uint8_t(bytes[at + 2])) << 16) | (uint32_t(uint8_t(bytes[at + 3])) << 24);
}

inline void putLe32(std::string& bytes, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		bytes[at + i] = char(uint8_t(value >> (8 * i)));
}

//! Everything up to the end; the stream stays open.
inline std::string readAll(IStream* stream)
{
	std::string bytes;
	char buffer[4096];
	int32_t got;
	while ((got = stream->read(buffer, sizeof(buffer))) > 0)
		bytes.append(buffer, size_t(got));
	return bytes;
}

//! Writes the bytes and closes the stream; false for a null stream or a short write.
inline bool writeAll(IStream* stream, const std::string& bytes)
{
	if (!stream)
		return false;
	const bool written = stream->write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
	stream->close();
	return written;
}

//! The object stored in the test instances ("test.db.compact.Sample").
class Sample : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	int32_t number = 0;
	std::wstring text;

	bool serialize(ISerializer& serializer) override
	{
		return (serializer >> Member<int32_t>(L"number", number)) && (serializer >> Member<std::wstring>(L"text", text));
	}
};

}
