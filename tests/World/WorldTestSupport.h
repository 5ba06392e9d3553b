#pragma once

#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Math/Aabb.h"
#include "Core/Math/Transform.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::test
{

//! Writes the object in the binary or the XML form and reads it back.
template <typename T>
Ref<T> roundTrip(ISerializable* object, bool xml)
{
	std::vector<uint8_t> buffer;
	{
		Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, false, true);
		bool written = false;
		if (xml)
			written = xml::XmlSerializer(stream).writeObject(object);
		else
			written = BinarySerializer(stream).writeObject(object);
		EXPECT_TRUE(written);
	}
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	Ref<ISerializable> read = xml ? xml::XmlDeserializer(stream).readObject() : BinarySerializer(stream).readObject();
	return checkedCast<T>(read);
}

//! Reads an object from XML text.
template <typename T>
Ref<T> readXml(const std::string& text)
{
	std::vector<uint8_t> buffer(text.begin(), text.end());
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream(&buffer, true, false);
	return checkedCast<T>(xml::XmlDeserializer(stream).readObject());
}

inline void expectNear(const Vector4& expected, const Vector4& actual, float tolerance = 1e-5f)
{
	EXPECT_NEAR(expected.x, actual.x, tolerance);
	EXPECT_NEAR(expected.y, actual.y, tolerance);
	EXPECT_NEAR(expected.z, actual.z, tolerance);
	EXPECT_NEAR(expected.w, actual.w, tolerance);
}

inline Transform translation(float x, float y, float z)
{
	return Transform(Vector4(x, y, z, 0.0f), Quaternion::identity());
}

}
