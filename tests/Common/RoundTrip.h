#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/BinaryRoundTrip.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

// For test binaries that link Xml.
namespace korvane::test
{

//! The object as XML text; expects the write to succeed.
inline std::string writeXml(ISerializable* object)
{
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		EXPECT_TRUE(xml::XmlSerializer(stream).writeObject(object));
	}
	return std::string(buffer.begin(), buffer.end());
}

//! Reads an object from XML text; empty on failure or when it is not a T.
template <typename T = ISerializable>
Ref<T> readXml(const std::string& text)
{
	std::vector<uint8_t> buffer(text.begin(), text.end());
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	return checkedCast<T>(xml::XmlDeserializer(stream).readObject());
}

//! Writes the object in the binary or the XML form and reads it back.
template <typename T>
Ref<T> roundTrip(ISerializable* object, bool xml)
{
	return xml ? readXml<T>(writeXml(object)) : readBinary<T>(writeBinary(object));
}

}
