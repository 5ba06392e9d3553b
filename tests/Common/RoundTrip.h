#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

// For test binaries that link Xml.
namespace korvane::test
{

//! Writes the object in the binary or the XML form and reads it back.
template <typename T>
Ref<T> roundTrip(ISerializable* object, bool xml)
{
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		const bool written = xml ? xml::XmlSerializer(stream).writeObject(object) : BinarySerializer(stream).writeObject(object);
		EXPECT_TRUE(written);
	}
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	Ref<ISerializable> read = xml ? xml::XmlDeserializer(stream).readObject() : BinarySerializer(stream).readObject();
	return checkedCast<T>(read);
}

//! The object as XML text.
inline std::string writeXml(ISerializable* object)
{
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		EXPECT_TRUE(xml::XmlSerializer(stream).writeObject(object));
	}
	return std::string(buffer.begin(), buffer.end());
}

//! Reads an object from XML text.
template <typename T>
Ref<T> readXml(const std::string& text)
{
	std::vector<uint8_t> buffer(text.begin(), text.end());
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	return checkedCast<T>(xml::XmlDeserializer(stream).readObject());
}

}
