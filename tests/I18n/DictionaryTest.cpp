/*
 * Checks a map from ids to texts on its own and through its stored forms. The first tests use set,
 * has, get and creation by type name; the others send a Dictionary through the XML or the binary
 * serializer and compare the whole map afterwards. The XML tests share readXml, which takes either
 * text written by the serializer or text spelled out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/BinarySerializer.h"
#include "I18n/Dictionary.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

using namespace korvane;
using namespace korvane::i18n;

namespace
{

// Gives null if the object read is not a Dictionary, so callers assert the result before using it.
// The bytes are declared ahead of the stream and the deserializer and therefore outlive both.
Ref<Dictionary> readXml(const std::string& text)
{
	std::vector<uint8_t> bytes(text.begin(), text.end());
	Ref<MemoryStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	xml::XmlDeserializer serializer(stream);
	return checkedCast<Dictionary>(Ref<Object>(serializer.readObject()));
}

}

TEST(DictionaryTest, GetCopiesOnlyExistingTexts)
{
	Dictionary dictionary;
	dictionary.set(L"GREETING", L"Hello");
	// Setting an id again replaces its text; the get below must return "Hi".
	dictionary.set(L"GREETING", L"Hi");

	EXPECT_TRUE(dictionary.has(L"GREETING"));
	EXPECT_FALSE(dictionary.has(L"greeting"));

	// A failed get leaves the caller's string alone, so a default put there beforehand survives.
	std::wstring text = L"untouched";
	EXPECT_FALSE(dictionary.get(L"MISSING", text));
	EXPECT_EQ(text, L"untouched");
	EXPECT_TRUE(dictionary.get(L"GREETING", text));
	EXPECT_EQ(text, L"Hi");
}

TEST(DictionaryTest, TypeIsRegisteredForCreationByName)
{
	const TypeInfo* type = TypeInfo::find(L"korvane.i18n.Dictionary");
	ASSERT_TRUE(type);
	EXPECT_TRUE(type->isEditable());
	EXPECT_TRUE(checkedCast<Dictionary>(TypeInfo::createInstanceByName(L"korvane.i18n.Dictionary")));
}

TEST(DictionaryTest, XmlFormHoldsOneItemPerEntryInIdOrder)
{
	Ref<Dictionary> dictionary = new Dictionary();
	// Set in reverse order, so that ALPHA coming first in the output shows the order of the ids
	// and not that of insertion.
	dictionary->set(L"ZULU", L"last");
	dictionary->set(L"ALPHA", L"first \u00E9\u4E2D");

	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	{
		// The scope ends the serializer before the buffer is read.
		xml::XmlSerializer serializer(stream);
		ASSERT_TRUE(serializer.writeObject(dictionary));
	}
	const std::string text(stream->getBuffer().begin(), stream->getBuffer().end());
	const size_t alpha = text.find("<first>ALPHA</first>");
	const size_t zulu = text.find("<first>ZULU</first>");
	EXPECT_NE(text.find("<object type=\"korvane.i18n.Dictionary\">"), std::string::npos);
	EXPECT_NE(text.find("<map>"), std::string::npos);
	ASSERT_NE(alpha, std::string::npos);
	ASSERT_NE(zulu, std::string::npos);
	EXPECT_LT(alpha, zulu);

	// The round trip also carries the two characters beyond ASCII in ALPHA's text.
	Ref<Dictionary> back = readXml(text);
	ASSERT_TRUE(back);
	EXPECT_EQ(back->getMap(), dictionary->getMap());
}

TEST(DictionaryTest, LaterItemWithTheSameIdWins)
{
	Ref<Dictionary> dictionary = readXml(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.i18n.Dictionary\">\n"
		"\t<map>\n"
		"\t\t<item><first>TITLE</first><second>Old</second></item>\n"
		"\t\t<item><first>OTHER</first><second>Kept</second></item>\n"
		"\t\t<item><first>TITLE</first><second>New</second></item>\n"
		"\t</map>\n"
		"</object>\n");
	ASSERT_TRUE(dictionary);
	// OTHER stands between the two TITLE items and is kept: the repeated id overwrites its own
	// entry only.
	EXPECT_EQ(dictionary->getMap(), (std::map<std::wstring, std::wstring>{ { L"OTHER", L"Kept" }, { L"TITLE", L"New" } }));
}

TEST(DictionaryTest, ReadingReplacesEveryEntry)
{
	Ref<Dictionary> stored = new Dictionary();
	stored->set(L"ONE", L"1");

	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	{
		BinarySerializer serializer(stream);
		ASSERT_TRUE(serializer.serializeObject(stored, 0));
	}

	Dictionary target;
	// An entry the stored dictionary lacks; it must be gone after reading, which a merge into the
	// old map would not achieve.
	target.set(L"STALE", L"x");
	Ref<DynamicMemoryStream> input = new DynamicMemoryStream(&stream->getBuffer(), true, false);
	BinarySerializer serializer(input);
	// The same call that wrote the object now reads into an existing one, replacing its contents.
	ASSERT_TRUE(serializer.serializeObject(&target, 0));
	EXPECT_EQ(target.getMap(), stored->getMap());
}
