/*
 * Checks how a connection string is split into keys and values, looked up, and read as a boolean.
 * The lookup tests build a ConnectionString from a literal and query it through have and get.
 * parseBoolean is static and works on plain text, so a flag is read by handing it the result of
 * get.
 */
#include <gtest/gtest.h>
#include "Database/ConnectionString.h"

using namespace korvane;
using namespace korvane::db;

namespace
{

TEST(ConnectionString, KeysAreFoundInAnyLetterCaseAndValuesKeepTheirs)
{
	ConnectionString cs(L"Provider=korvane.db.CompactDatabase;FileName=Data/Content.Compact");
	EXPECT_EQ(cs.get(L"provider"), L"korvane.db.CompactDatabase");
	EXPECT_EQ(cs.get(L"PROVIDER"), L"korvane.db.CompactDatabase");
	EXPECT_EQ(cs.get(L"fileName"), L"Data/Content.Compact");
	EXPECT_TRUE(cs.have(L"FILENAME"));
	EXPECT_FALSE(cs.have(L"readOnly"));
	EXPECT_EQ(cs.get(L"readOnly"), L"");
}

TEST(ConnectionString, Parsing)
{
	// present and value are checked separately because get alone cannot tell a missing key from an
	// empty one: "k=" and "novalue" both give L"", but only the first is present.
	struct Case
	{
		const wchar_t* text;
		const wchar_t* key;
		bool present;
		const wchar_t* value;
	};
	const Case cases[] =
	{
		// The first value of a key stays.
		{ L"a=1;A=2;a=3", L"a", true, L"1" },
		// Commas separate pairs as semicolons do.
		{ L"a=1,b=2;c=3", L"b", true, L"2" },
		{ L"a=1,b=2;c=3", L"c", true, L"3" },
		// Blanks around keys, values and separators are dropped.
		{ L"  key  =  some value \t ;  other = x ", L"key", true, L"some value" },
		{ L"  key  =  some value \t ;  other = x ", L"other", true, L"x" },
		// A piece without "=" is ignored.
		{ L"novalue;b=2", L"novalue", false, L"" },
		{ L"novalue;b=2", L"b", true, L"2" },
		// Further "=" belong to the value.
		{ L"k==v=w", L"k", true, L"=v=w" },
		// A piece beginning with "=" gives the empty key.
		{ L"=x;y=1", L"", true, L"x" },
		{ L"k=", L"k", true, L"" },
		{ L"", L"provider", false, L"" },
		{ L";;,,", L"", false, L"" },
	};
	for (const Case& c : cases)
	{
		ConnectionString cs(c.text);
		EXPECT_EQ(cs.have(c.key), c.present) << c.text << L" key " << c.key;
		EXPECT_EQ(cs.get(c.key), c.value) << c.text << L" key " << c.key;
	}
}

TEST(ConnectionString, ParseBoolean)
{
	// Numbers are true only above zero, so "2" and "  7" pass while "0" and "-1" do not. Words
	// must match whole: "yess" is false.
	const std::pair<const wchar_t*, bool> cases[] =
	{
		{ L"true", true }, { L"TRUE", true }, { L"True", true }, { L"yes", true }, { L"YES", true },
		{ L"1", true }, { L"2", true }, { L"  7", true }, { L"+3", true },
		{ L"0", false }, { L"-1", false }, { L"false", false }, { L"no", false }, { L"", false },
		{ L"on", false }, { L"yess", false }, { L"truex", false },
	};
	for (const auto& c : cases)
		EXPECT_EQ(ConnectionString::parseBoolean(c.first), c.second) << c.first;
}

TEST(ConnectionString, ReadsBooleanThroughGet)
{
	ConnectionString cs(L"readOnly=Yes;flushAlways=0");
	EXPECT_TRUE(ConnectionString::parseBoolean(cs.get(L"readonly")));
	EXPECT_FALSE(ConnectionString::parseBoolean(cs.get(L"flushalways")));
	// get returns an empty string for the missing key, which parses as false.
	EXPECT_FALSE(ConnectionString::parseBoolean(cs.get(L"missing")));
}

}
