/*
 * Supplies a settings tree that covers every value kind and the means to compare two such trees.
 * makeFullSettings builds the tree through the path setters, rootOf gets at a root group by
 * writing the settings and reading the bytes back, and expectEqualValues walks two trees in step.
 * The comparison reports through the test framework instead of returning a result, so callers need
 * no check of their own.
 */
#pragma once

// Comparing settings trees in tests: used by the Core and the Xml tests.

#include <gtest/gtest.h>

#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"

#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyColor.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyGroup.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/PropertyStringArray.h"
#include "Core/Settings/Settings.h"

namespace korvane::test
{

// Same kinds and data in the same places; groups with the same names in the same order.
inline void expectEqualValues(const IPropertyValue* expected, const IPropertyValue* actual, const std::wstring& where = L"")
{
	// Each level of the recursion adds its own trace, so a failure deep down is reported with its
	// full path, such as "/Render.DisplayMode/Width", and those of the groups around it.
	SCOPED_TRACE(::testing::Message() << "at \"" << std::string(where.begin(), where.end()) << "\"");
	// Either both are null or neither is. A failed ASSERT leaves only this call; the callers
	// further up go on with their next entry.
	ASSERT_EQ(expected == nullptr, actual == nullptr);
	if (!expected)
		return;
	// The kinds must be identical, which is why the chain below tests only the expected value and
	// the cast of actual to a group needs no null check.
	ASSERT_EQ(&expected->getTypeInfo(), &actual->getTypeInfo());

	if (checkedCast<PropertyBoolean>(expected))
		EXPECT_EQ(PropertyBoolean::get(expected), PropertyBoolean::get(actual));
	else if (checkedCast<PropertyInteger>(expected))
		EXPECT_EQ(PropertyInteger::get(expected), PropertyInteger::get(actual));
	else if (checkedCast<PropertyFloat>(expected))
		EXPECT_EQ(PropertyFloat::get(expected), PropertyFloat::get(actual));
	else if (checkedCast<PropertyString>(expected))
		EXPECT_EQ(PropertyString::get(expected), PropertyString::get(actual));
	else if (checkedCast<PropertyStringArray>(expected))
		EXPECT_EQ(PropertyStringArray::get(expected), PropertyStringArray::get(actual));
	else if (checkedCast<PropertyColor>(expected))
		EXPECT_EQ(PropertyColor::get(expected), PropertyColor::get(actual));
	else if (const PropertyGroup* group = checkedCast<PropertyGroup>(expected))
	{
		const PropertyGroup::ValueMap& a = group->getValues();
		const PropertyGroup::ValueMap& b = checkedCast<PropertyGroup>(actual)->getValues();
		// With equal sizes the loop can watch the end of the first map only, as the second
		// iterator arrives there at the same time.
		ASSERT_EQ(a.size(), b.size());
		for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
		{
			// Once the names differ, the two iterators no longer point at matching entries, so the
			// walk stops here.
			ASSERT_EQ(i->first, j->first);
			expectEqualValues(i->second, j->second, where + L"/" + i->first);
		}
	}
	else
		ADD_FAILURE() << "not a settings value";
}

// A tree with every kind of value, nested groups and names with dots.
inline Ref<Settings> makeFullSettings()
{
	Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 1920);
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Height", -1080);
	settings->setProperty<PropertyBoolean>(L"Render.DisplayMode/Fullscreen", true);
	settings->setProperty<PropertyBoolean>(L"Palisar.RenderThread", false);
	settings->setProperty<PropertyFloat>(L"Audio.Surround/MaxDistance", 12.125f);
	// The lowest finite float: text or bytes that lose digits or range would not give it back.
	settings->setProperty<PropertyFloat>(L"Audio.Surround/Huge", -3.4028235e38f);
	settings->setProperty<PropertyString>(L"Online.Type", L"korvane.online.SessionManagerSteam");
	// Angle brackets, an ampersand and quotes have to be escaped in XML, which makes this value a
	// check of the escaping too.
	settings->setProperty<PropertyString>(L"Palisar.TargetManager/Host", L"<local & \"host\">");
	settings->setProperty<PropertyString>(L"Player/Name", std::wstring(L"Zo\u00eb ") + wchar_t(0xD83D) + wchar_t(0xDE00));
	// The empty string in the middle must keep its place, so the array has three elements and not
	// two.
	settings->setProperty<PropertyStringArray>(L"Render.Extensions", { L"one", L"", L"three \u00e9" });
	settings->setProperty<PropertyColor>(L"Render.ClearColor", ColorRgba8(16, 32, 64, 255));
	// A group is set directly because naming a value below it would leave it no longer empty.
	settings->setProperty(L"Empty.Group", new PropertyGroup());
	settings->setProperty<PropertyInteger>(L"Deep/Er/Still/Value", 4);
	return settings;
}

// The root group of the settings as they store it.
inline Ref<PropertyGroup> rootOf(const Settings& settings)
{
	// The result is built from bytes, so it is a separate tree: changing it does not touch the
	// settings. It is null when no group could be read, which callers assert.
	std::vector<uint8_t> bytes;
	{
		DynamicMemoryStream stream(&bytes, false, true);
		BinarySerializer serializer(&stream);
		EXPECT_TRUE(settings.write(serializer));
	}
	DynamicMemoryStream stream(&bytes, true, false);
	return checkedCast<PropertyGroup>(BinarySerializer(&stream).readObject());
}

}
