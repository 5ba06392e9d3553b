#pragma once

#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"

// For any test binary: Core only.
namespace korvane::test
{

//! The object in the binary form; expects the write to succeed. Equal graphs give equal bytes.
inline std::vector<uint8_t> writeBinary(ISerializable* object)
{
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		EXPECT_TRUE(BinarySerializer(stream).writeObject(object));
	}
	return buffer;
}

//! Reads an object from the binary form; empty on failure or when it is not a T.
template <typename T = ISerializable>
Ref<T> readBinary(const std::vector<uint8_t>& bytes)
{
	std::vector<uint8_t> buffer(bytes);
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	return checkedCast<T>(BinarySerializer(stream).readObject());
}

}
