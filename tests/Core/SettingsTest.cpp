/*
 * Checks a tree of typed settings values addressed by paths, in which "/" steps into a group and a
 * dot is an ordinary character. The tests set values by path and read them back through typed
 * getters, or fetch the groups themselves and list their names with namesOf. Trees also travel
 * through bytes: writeSettings fills a buffer, readSettings makes new settings from it, and
 * test::rootOf uses the same trip to reach the root group. Other tests fix how a change replaces
 * groups, what a removal leaves behind and which input makes a read fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Settings/Settings.h"
#include "SettingsTestSupport.h"

using namespace korvane;

namespace
{

std::vector<uint8_t> writeSettings(const Settings& settings)
{
	// The vector is declared before the stream because the stream keeps writing through a pointer
	// to it. A failed write is recorded as a test failure, but the buffer is still returned.
	std::vector<uint8_t> bytes;
	DynamicMemoryStream stream(&bytes, false, true);
	BinarySerializer serializer(&stream);
	EXPECT_TRUE(settings.write(serializer));
	return bytes;
}

// Answers null when the bytes do not hold a complete group, so callers test the result before
// using it. The vector is not const because the stream takes a plain pointer to it, whichever
// direction is chosen.
Ref<Settings> readSettings(std::vector<uint8_t>& bytes)
{
	DynamicMemoryStream stream(&bytes, true, false);
	BinarySerializer serializer(&stream);
	return Settings::read(serializer);
}

// Keeps the group's own iteration order, so one comparison with an expected vector covers the
// number, the spelling and the order of the names. The group must not be null.
std::vector<std::wstring> namesOf(const PropertyGroup* group)
{
	std::vector<std::wstring> names;
	for (const auto& entry : group->getValues())
		names.push_back(entry.first);
	return names;
}


}

TEST(SettingsTest, MissingValuesAnswerTheDefault)
{
	const Ref<Settings> settings = new Settings();
	// The untyped getter has no default to fall back on and answers null. The typed getters below
	// answer the given default, or the zero or empty value of their kind when none is given.
	EXPECT_EQ(nullptr, settings->getProperty(L"Render.DisplayMode/Width").ptr());
	EXPECT_EQ(1280, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width", 1280));
	EXPECT_EQ(0, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width"));
	EXPECT_TRUE(settings->getProperty<PropertyBoolean>(L"Palisar.RenderThread", true));
	EXPECT_EQ(0.25f, settings->getProperty<PropertyFloat>(L"Audio.Surround/MaxDistance", 0.25f));
	EXPECT_EQ(L"", settings->getProperty<PropertyString>(L"Online.Type"));
	EXPECT_EQ(L"none", settings->getProperty<PropertyString>(L"Online.Type", L"none"));
}

TEST(SettingsTest, SetThenGetMakesTheGroup)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 1920);
	EXPECT_EQ(1920, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width", 1280));

	// The tree is also inspected from the root, to show that the path was split at "/" into a
	// group and a name inside it, not stored as one long name.
	const Ref<PropertyGroup> root = test::rootOf(*settings);
	ASSERT_TRUE(root);
	EXPECT_EQ(std::vector<std::wstring>{ L"Render.DisplayMode" }, namesOf(root));
	const Ref<PropertyGroup> mode = checkedCast<PropertyGroup>(root->getProperty(L"Render.DisplayMode"));
	ASSERT_TRUE(mode);
	EXPECT_EQ(std::vector<std::wstring>{ L"Width" }, namesOf(mode));
	EXPECT_EQ(1920, PropertyInteger::get(mode->getProperty(L"Width")));
}

TEST(SettingsTest, TypedGettersAndSettersOfEveryKind)
{
	const Ref<Settings> settings = test::makeFullSettings();
	EXPECT_EQ(1920, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width"));
	EXPECT_EQ(-1080, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Height"));
	// The defaults here and in the next line are the opposite of the stored values, so a getter
	// that fell back to its default would fail the test.
	EXPECT_TRUE(settings->getProperty<PropertyBoolean>(L"Render.DisplayMode/Fullscreen", false));
	EXPECT_FALSE(settings->getProperty<PropertyBoolean>(L"Palisar.RenderThread", true));
	// 12.125 is 12 + 1/8, which a float holds exactly, so comparing without a tolerance is sound.
	EXPECT_EQ(12.125f, settings->getProperty<PropertyFloat>(L"Audio.Surround/MaxDistance", 0.0f));
	EXPECT_EQ(L"<local & \"host\">", settings->getProperty<PropertyString>(L"Palisar.TargetManager/Host"));
	EXPECT_EQ((std::vector<std::wstring>{ L"one", L"", L"three \u00e9" }), settings->getProperty<PropertyStringArray>(L"Render.Extensions"));
	EXPECT_EQ(ColorRgba8(16, 32, 64, 255), settings->getProperty<PropertyColor>(L"Render.ClearColor"));
	EXPECT_EQ(4, settings->getProperty<PropertyInteger>(L"Deep/Er/Still/Value"));
}

// A value of another kind than the getter's is never reinterpreted: the getter answers its
// default, as for a missing value.
TEST(SettingsTest, TypedGettersIgnoreValuesOfAnotherKind)
{
	// The stored values could tempt a getter to convert them: the text "1920" to a number, the
	// integer 3 to 3.0f, 1.0f to true. Each default differs from what such a conversion would
	// give, so the expectations tell the two apart.
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyString>(L"Render.DisplayMode/Width", L"1920");
	settings->setProperty<PropertyInteger>(L"Audio.Volume", 3);
	settings->setProperty<PropertyFloat>(L"Palisar.RenderThread", 1.0f);
	settings->setProperty<PropertyBoolean>(L"Online.Type", true);
	settings->setProperty<PropertyInteger>(L"Group/Inner", 1);

	EXPECT_EQ(1280, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width", 1280));
	EXPECT_EQ(0, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width"));
	EXPECT_EQ(0.5f, settings->getProperty<PropertyFloat>(L"Audio.Volume", 0.5f));
	EXPECT_FALSE(settings->getProperty<PropertyBoolean>(L"Palisar.RenderThread", false));
	EXPECT_EQ(L"", settings->getProperty<PropertyString>(L"Online.Type"));
	// A group is no exception: asked for as an integer or a string it also yields the default.
	EXPECT_EQ(9, settings->getProperty<PropertyInteger>(L"Group", 9));
	EXPECT_EQ(L"x", settings->getProperty<PropertyString>(L"Group", L"x"));
}

TEST(SettingsTest, SettingThroughAValueReplacesItByAGroup)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyString>(L"Render", L"text");
	// Render holds a string at this point. Setting a name below it drops the text and puts a new
	// group in its place, whose only entry is Width.
	settings->setProperty<PropertyInteger>(L"Render/Width", 640);

	const Ref<PropertyGroup> render = checkedCast<PropertyGroup>(settings->getProperty(L"Render"));
	ASSERT_TRUE(render);
	EXPECT_EQ(std::vector<std::wstring>{ L"Width" }, namesOf(render));
	EXPECT_EQ(640, settings->getProperty<PropertyInteger>(L"Render/Width"));
}

// A path through a value that is not a group names nothing.
TEST(SettingsTest, PathThroughAValueNamesNothing)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyString>(L"Render", L"text");
	// Reading is unlike setting: it leaves the string at Render alone and creates nothing on the
	// way.
	EXPECT_EQ(nullptr, settings->getProperty(L"Render/Width").ptr());
	EXPECT_EQ(5, settings->getProperty<PropertyInteger>(L"Render/Width", 5));
	EXPECT_EQ(nullptr, settings->getProperty(L"Missing/Width").ptr());
}

TEST(SettingsTest, RemovingThroughAMissingGroupChangesNothing)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyString>(L"Render", L"text");
	// Setting null removes a name. No Audio group may be created just to remove something from it,
	// and in the next line the string at Render must not give way to a group, as it would if a
	// real value were set there.
	settings->setProperty(L"Audio/Volume", nullptr);
	settings->setProperty(L"Render/Width", nullptr);

	const Ref<PropertyGroup> root = test::rootOf(*settings);
	ASSERT_TRUE(root);
	EXPECT_EQ(std::vector<std::wstring>{ L"Render" }, namesOf(root));
	EXPECT_EQ(L"text", settings->getProperty<PropertyString>(L"Render"));
}

TEST(SettingsTest, RemovingTheLastNameKeepsTheGroup)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyInteger>(L"Render/Width", 640);
	settings->setProperty<PropertyInteger>(L"Render/Height", 480);

	settings->setProperty(L"Render/Width", nullptr);
	EXPECT_EQ(nullptr, settings->getProperty(L"Render/Width").ptr());
	EXPECT_EQ(480, settings->getProperty<PropertyInteger>(L"Render/Height"));

	// This takes the last entry out. The group stays, empty, and disappears only when its own name
	// is set to null further down.
	settings->setProperty(L"Render/Height", nullptr);
	const Ref<PropertyGroup> render = checkedCast<PropertyGroup>(settings->getProperty(L"Render"));
	ASSERT_TRUE(render);
	EXPECT_TRUE(render->getValues().empty());

	settings->setProperty(L"Render", nullptr);
	EXPECT_EQ(nullptr, settings->getProperty(L"Render").ptr());
}

// What was handed out is a snapshot: later changes replace groups instead of changing them.
TEST(SettingsTest, HandedOutGroupsKeepTheirEntries)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyInteger>(L"Render/Mode/Width", 640);

	// Both levels are taken before the changes, so that the replacement can be checked for the
	// group that is changed and for the one that contains it.
	const Ref<PropertyGroup> render = checkedCast<PropertyGroup>(settings->getProperty(L"Render"));
	const Ref<PropertyGroup> mode = checkedCast<PropertyGroup>(settings->getProperty(L"Render/Mode"));
	ASSERT_TRUE(render && mode);

	settings->setProperty<PropertyInteger>(L"Render/Mode/Width", 800);
	settings->setProperty<PropertyInteger>(L"Render/Mode/Height", 600);

	EXPECT_EQ(640, PropertyInteger::get(mode->getProperty(L"Width")));
	EXPECT_EQ(nullptr, mode->getProperty(L"Height").ptr());
	// The old outer group must still lead to the old inner one. Had only Mode been replaced inside
	// the same Render group, this lookup would find the width 800 instead of 640.
	const Ref<PropertyGroup> oldMode = checkedCast<PropertyGroup>(render->getProperty(L"Mode"));
	ASSERT_TRUE(oldMode);
	EXPECT_EQ(640, PropertyInteger::get(oldMode->getProperty(L"Width")));
	EXPECT_EQ(800, settings->getProperty<PropertyInteger>(L"Render/Mode/Width"));
	EXPECT_EQ(600, settings->getProperty<PropertyInteger>(L"Render/Mode/Height"));
}

// A group answered for a path with "/" is a copy: changing it does not change the settings.
TEST(SettingsTest, GroupsBelowTheRootAreCopies)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyInteger>(L"Render/Mode/Width", 640);

	const Ref<PropertyGroup> mode = checkedCast<PropertyGroup>(settings->getProperty(L"Render/Mode"));
	ASSERT_TRUE(mode);
	// One existing entry is overwritten and one is added, since either kind of change could leak
	// back into the settings.
	mode->setProperty(L"Width", new PropertyInteger(1));
	mode->setProperty(L"Extra", new PropertyInteger(2));

	EXPECT_EQ(640, settings->getProperty<PropertyInteger>(L"Render/Mode/Width"));
	EXPECT_EQ(nullptr, settings->getProperty(L"Render/Mode/Extra").ptr());
}

// Where two names of the root share one group, a change through one of them leaves the other.
TEST(SettingsTest, ChangesThroughASharedGroupReachOnlyTheirPath)
{
	// The tree is put together by hand, so that one group object stands under both A and B, and is
	// written with writeObject directly. Settings::read then receives it like any other root.
	const Ref<PropertyGroup> root = new PropertyGroup();
	const Ref<PropertyGroup> shared = new PropertyGroup();
	shared->setProperty(L"Width", new PropertyInteger(640));
	root->setProperty(L"A", shared);
	root->setProperty(L"B", shared);

	std::vector<uint8_t> bytes;
	{
		DynamicMemoryStream stream(&bytes, false, true);
		ASSERT_TRUE(BinarySerializer(&stream).writeObject(root));
	}
	const Ref<Settings> settings = readSettings(bytes);
	ASSERT_TRUE(settings);

	// The change must go into a group that belongs to A alone. If the shared group were altered in
	// place, B would answer 800 as well.
	settings->setProperty<PropertyInteger>(L"A/Width", 800);
	EXPECT_EQ(800, settings->getProperty<PropertyInteger>(L"A/Width"));
	EXPECT_EQ(640, settings->getProperty<PropertyInteger>(L"B/Width"));
}

TEST(SettingsTest, DotsArePartOfNames)
{
	const Ref<Settings> settings = new Settings();
	// The two paths differ in a single character. The first names Port inside the group
	// Palisar.TargetManager; the second is one name directly in the root, so both values exist
	// side by side.
	settings->setProperty<PropertyInteger>(L"Palisar.TargetManager/Port", 33666);
	settings->setProperty<PropertyInteger>(L"Palisar.TargetManager.Port", 1);

	EXPECT_EQ(33666, settings->getProperty<PropertyInteger>(L"Palisar.TargetManager/Port"));
	EXPECT_EQ(1, settings->getProperty<PropertyInteger>(L"Palisar.TargetManager.Port"));

	const Ref<PropertyGroup> root = test::rootOf(*settings);
	ASSERT_TRUE(root);
	EXPECT_EQ((std::vector<std::wstring>{ L"Palisar.TargetManager", L"Palisar.TargetManager.Port" }), namesOf(root));
}

TEST(SettingsTest, WriteAndReadBackGiveTheSameTree)
{
	const Ref<Settings> settings = test::makeFullSettings();
	std::vector<uint8_t> bytes = writeSettings(*settings);
	const Ref<Settings> back = readSettings(bytes);
	ASSERT_TRUE(back);
	// rootOf writes and reads once more, so the left tree has been through the serializer once and
	// the right one twice. The line after it asks the settings that were read back directly,
	// without that extra trip.
	test::expectEqualValues(test::rootOf(*settings), test::rootOf(*back));
	EXPECT_EQ(4, back->getProperty<PropertyInteger>(L"Deep/Er/Still/Value"));
}

TEST(SettingsTest, ReadRefusesWhatIsNoGroup)
{
	// A value of another kind as the top-level object.
	std::vector<uint8_t> integer;
	{
		DynamicMemoryStream stream(&integer, false, true);
		// This is a well-formed object that the serializer writes without complaint; it is refused
		// for its kind, not for damaged data.
		const Ref<PropertyInteger> value = new PropertyInteger(3);
		ASSERT_TRUE(BinarySerializer(&stream).writeObject(value));
	}
	EXPECT_FALSE(readSettings(integer));

	// Nothing at all as the top-level object.
	std::vector<uint8_t> null;
	{
		DynamicMemoryStream stream(&null, false, true);
		// Writing null succeeds, so the buffer holds a valid record of no object. Settings need a
		// root group, and the read fails.
		ASSERT_TRUE(BinarySerializer(&stream).writeObject(nullptr));
	}
	EXPECT_FALSE(readSettings(null));

	// Cut short.
	std::vector<uint8_t> bytes = writeSettings(*test::makeFullSettings());
	// Half of a valid buffer starts out correctly and then ends too early, so the failure has to
	// come out of the middle of the read. No partly filled settings are handed back.
	std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
	EXPECT_FALSE(readSettings(cut));

	std::vector<uint8_t> empty;
	EXPECT_FALSE(readSettings(empty));
}

TEST(SettingsTest, DirectionMustMatch)
{
	const Ref<Settings> settings = test::makeFullSettings();
	std::vector<uint8_t> bytes = writeSettings(*settings);

	// Reading from a serializer that writes, and writing to one that reads, both fail.
	std::vector<uint8_t> other;
	DynamicMemoryStream out(&other, false, true);
	BinarySerializer writer(&out);
	EXPECT_FALSE(Settings::read(writer));
	// The refused read must not have put anything into the output buffer either.
	EXPECT_TRUE(other.empty());

	DynamicMemoryStream in(&bytes, true, false);
	BinarySerializer reader(&in);
	EXPECT_FALSE(settings->write(reader));
}
