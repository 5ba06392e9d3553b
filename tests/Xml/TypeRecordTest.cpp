/*
 * Checks the type records of three XML classes in one table, where each row pairs a class with its
 * expected name and base; both serializers are expected to derive from Serializer.
 */
#include <gtest/gtest.h>
#include "Common/TypeRecords.h"
#include "Core/Serialization/Serializer.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlPullParser.h"
#include "Xml/XmlSerializer.h"

using namespace korvane;

TEST(TypeRecordTest, EveryXmlClass)
{
	const TypeInfo* serializer = &Serializer::getClassTypeInfo();
	test::expectTypeRecords({
		{ xml::XmlPullParser::getClassTypeInfo(), L"korvane.xml.XmlPullParser", &Object::getClassTypeInfo(), 0, false },
		{ xml::XmlSerializer::getClassTypeInfo(), L"korvane.xml.XmlSerializer", serializer, 0, false },
		{ xml::XmlDeserializer::getClassTypeInfo(), L"korvane.xml.XmlDeserializer", serializer, 0, false },
	});
}
