/*
 * Compares the type records of Text, Format and Dictionary with a table of expected names and
 * related types: Object for the first two, ISerializable for Dictionary, whose last value alone is
 * true.
 */
#include <gtest/gtest.h>
#include "Common/TypeRecords.h"
#include "Core/Serialization/ISerializable.h"
#include "I18n/Dictionary.h"
#include "I18n/Format.h"
#include "I18n/Text.h"

using namespace korvane;

TEST(TypeRecordTest, EveryI18nClass)
{
	const TypeInfo* object = &Object::getClassTypeInfo();
	test::expectTypeRecords({
		{ i18n::Text::getClassTypeInfo(), L"korvane.i18n.Text", object, 0, false },
		{ i18n::Format::getClassTypeInfo(), L"korvane.i18n.Format", object, 0, false },
		{ i18n::Dictionary::getClassTypeInfo(), L"korvane.i18n.Dictionary", &ISerializable::getClassTypeInfo(), 0, true },
	});
}
