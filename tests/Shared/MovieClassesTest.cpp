/*
 * Tests the script classes that the game's menu and head-up movies call: level statistics, the
 * running game, display modes and the configure screen. The fixture seeds one save game, one
 * settings object and a fake render server, and the tests read them both through script calls and
 * directly, so a script setter's effect can be checked at its destination. Calls go in as script
 * values, and most results come back as text naming their type. Configure objects take their
 * values when constructed and write them to the settings on apply; the servers see them only once
 * the environment's reconfigureServers() runs.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/RenderFakes.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/Classes/Array.h"
#include "Framework/Environment.h"
#include "Framework/IRenderServer.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/Unlockable.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Movie/As_qel_palisar_Configure.h"
#include "Shared/Movie/As_qel_palisar_DisplayMode.h"
#include "Shared/Movie/AsConfigure.h"
#include "Shared/Movie/AsDisplayMode.h"
#include "Shared/Movie/MenuMovieClasses.h"
#include "Shared/Parameters.h"
#include "Flash/Action/PropertyAccess.h"
#include "Flash/Action/ScriptRunner.h"
#include "Shared/SharedTestSupport.h"

namespace game::test
{
namespace
{

using namespace korvane::flash;
using korvane::test::Asm;
using korvane::test::callMethod;
using korvane::test::makeContext;
using korvane::test::number;
using korvane::test::readMember;
using korvane::test::text;

// Passed to setters to pin down what becomes of a value that is no number: rumble turns false, a
// game parameter becomes 0, and the master volume keeps what it had.
const float NaN = std::numeric_limits<float>::quiet_NaN();

//! A render system listing the given display modes; nothing else.
class ModesRenderSystem : public korvane::test::NullRenderSystem
{
public:
	int32_t getDisplayModeCount() const override { return int32_t(modes.size()); }
	// Does no range check, so the index has to lie between 0 and getDisplayModeCount() - 1.
	render::DisplayMode getDisplayMode(int32_t index) const override { return modes[size_t(index)]; }

	// Public so that a test can change the list after SetUp; clearing it switches the configure
	// screen to accepting sizes that no display lists.
	std::vector<render::DisplayMode> modes;
};

//! A view of a given size, as the render server's window has it.
class SizedRenderView : public korvane::test::NullRenderView
{
public:
	SizedRenderView(int32_t width, int32_t height) : m_width(width), m_height(height) {}
	int32_t getWidth() const override { return m_width; }
	int32_t getHeight() const override { return m_height; }

private:
	int32_t m_width;
	int32_t m_height;
};

// Stands in for the render server and records what reconfiguration brings it. It hands out the
// render system it was built with, and a view that is null until a test sets one. The aspect
// ratios are fixed at 1 because the tests don't depend on them.
class TestRenderServer : public palisar::IRenderServer
{
public:
	explicit TestRenderServer(render::IRenderSystem* renderSystem) : m_renderSystem(renderSystem) {}
	// Reports the type of the interface, as this class declares no type information of its own.
	const TypeInfo& getTypeInfo() const override { return palisar::IRenderServer::getClassTypeInfo(); }
	render::IRenderSystem* getRenderSystem() override { return m_renderSystem; }
	render::IRenderView* getRenderView() override { return renderView; }
	Ref<render::RenderTargetSet> createOffscreenTarget(render::TextureFormat, bool) override { return nullptr; }
	float getScreenAspectRatio() const override { return 1.0f; }
	float getViewAspectRatio() const override { return 1.0f; }
	float getAspectRatio() const override { return 1.0f; }
	bool reconfigure(const Settings* settings) override
	{
		// Counted before the outcome is decided, so a failing reconfiguration is counted too.
		++reconfigures;
		// The fallback -100 lies outside the 0 to 2 that the tests see written for this setting,
		// so a missing property can't be mistaken for a stored one. Null settings leave the last
		// seen value alone.
		if (settings)
			seenSkipMips = settings->getProperty<PropertyInteger>(L"Render.SkipMips", -100);
		return !failReconfigure;
	}

	// Null unless a test assigns it. With no view, the configure screen reports the size from the
	// settings, which is 1280 x 720 when they hold none.
	Ref<render::IRenderView> renderView;
	int32_t reconfigures = 0;
	int32_t seenSkipMips = -100;
	// Makes reconfigure() report failure after it has read the settings, which is how a test
	// provokes the return to the earlier values.
	bool failReconfigure = false;

private:
	Ref<render::IRenderSystem> m_renderSystem;
};

//! The application's environment whose reconfiguration requests can be refused.
class RefusingEnvironment : public palisar::Environment
{
public:
	using palisar::Environment::Environment;
	// The flag is tested first, so a refused request never reaches the base class and leaves
	// nothing pending there.
	bool reconfigure() override { return !refuse && palisar::Environment::reconfigure(); }
	bool refuse = false;
};

/*! A description of three groups (10, 10 and 3 levels, 23 in all) with level i holding 1 + i % 3
 * flowers and 10 pixels (level 2: 120), two unlockables, and a save game seeded with scores,
 * pixelated counts, theme, group and volumes:
 *
 *   scores     level 0: 500, 2: 300, 10 to 19: 100 each, 21: 50, all others 0 (total 1850)
 *   pixelated  level 0: 10, 2: 37, 10 to 19: 5 each, 21: 3 (total 100; pixels total 340)
 *   flowers    group 0: 19, group 1: 20, group 2: 6 (45); taken with a score: 1 + 3 + 20 + 1 = 25
 */
class MovieClassesTest : public ::testing::Test
{
protected:
	// Order matters here: the statistics need the description, the save game is created from it,
	// and the game environment is built over both. In the same way the render server takes the
	// render system, and the environment takes the server together with the settings. The settings
	// and the render system already exist, made by their member initializers.
	void SetUp() override
	{
		description = makeDescription({ 10, 10, 3 });
		// With 10 pixels per level, percentages are easy to follow; level 2 gets 120 so that its
		// share of 37 doesn't divide evenly and the rounding shows.
		for (size_t i = 0; i < description->m_levelStats.size(); ++i)
			description->m_levelStats[i] = LevelStat{ 1 + int32_t(i % 3), i == 2 ? 120 : 10 };
		description->getGameInfo()->m_unlockables.push_back(unlockable(L"World2", 30));
		description->getGameInfo()->m_unlockables.push_back(unlockable(L"Theme3", 12));
		saveGame = description->createSaveGame();
		// Sized to the 23 levels of the description, so that the indices written below exist: 0 to
		// 9 are group 0, 10 to 19 group 1, and 20 to 22 group 2.
		saveGame->m_score.assign(23, 0);
		saveGame->m_pixelatedBlocks.assign(23, 0);
		saveGame->m_score[0] = 500;
		saveGame->m_score[2] = 300;
		saveGame->m_score[21] = 50;
		saveGame->m_pixelatedBlocks[0] = 10;
		saveGame->m_pixelatedBlocks[2] = 37;
		saveGame->m_pixelatedBlocks[21] = 3;
		// Gives each level of group 1 a score, the case in which a group has no unplayed level
		// left.
		for (size_t i = 10; i < 20; ++i)
		{
			saveGame->m_score[i] = 100;
			saveGame->m_pixelatedBlocks[i] = 5;
		}
		saveGame->m_currentTheme = 2;
		saveGame->m_currentGroup = 1;
		saveGame->m_soundFxVolume = 0.8f;
		saveGame->m_ambientVolume = 0.6f;
		saveGame->m_musicVolume = 0.4f;
		// The save game is shared, not copied: tests change saveGame afterwards and expect the
		// script classes to answer with the change, and the other way round.
		gameEnvironment = new GameEnvironment(description, new DynamicGameData(saveGame, description), nullptr);

		// Fields are width, height, refresh rate and colour bits. The last mode has a rate of 50
		// where the others have 60, so a mix-up of entries would be noticed.
		renderSystem->modes = { { 640, 480, 60, 32 }, { 1280, 720, 60, 32 }, { 1920, 1080, 50, 32 } };
		renderServer = new TestRenderServer(renderSystem);
		// Only the settings and the render server are given; the other servers stay null, so a
		// reconfiguration in these tests concerns rendering alone.
		environment = new RefusingEnvironment(settings, nullptr, nullptr, nullptr, nullptr, nullptr, renderServer, nullptr, nullptr, nullptr);
		context = makeContext();
	}

	// Sets just the name and the number of flowers required; the remaining fields keep the values
	// a new Unlockable has.
	static Unlockable unlockable(const wchar_t* name, int32_t flowers)
	{
		Unlockable entry;
		entry.m_name = name;
		entry.m_flowers = flowers;
		return entry;
	}

	// Runs the script constructor, as "new" in a movie would, and returns null if that yields no
	// object. Callers therefore assert the result before they use it. The snapshot is taken at
	// this moment, so settings a test wants to see in it must be stored beforehand.
	Ref<AsConfigure> newConfigure(As_qel_palisar_Configure* configureClass)
	{
		const ActionValue value = korvane::test::construct(configureClass, context);
		return value.isObject() ? checkedCast<AsConfigure>(static_cast<Object*>(value.getObject())) : nullptr;
	}

	// Constructs through the shared class, so the argument count is judged by the script
	// constructor: two or three arguments give a mode of zeros, not a null result.
	Ref<AsDisplayMode> newMode(std::vector<ActionValue> args)
	{
		const ActionValue value = korvane::test::construct(getDisplayModeClass(), context, std::move(args));
		return value.isObject() ? checkedCast<AsDisplayMode>(static_cast<Object*>(value.getObject())) : nullptr;
	}

	Ref<StaticGameInfo> description;
	Ref<SaveGameData> saveGame;
	Ref<GameEnvironment> gameEnvironment;
	// Starts out empty, so the first snapshot in a test shows default values, and a property found
	// later must have been written by apply or by the test itself.
	Ref<Settings> settings = new Settings();
	Ref<ModesRenderSystem> renderSystem = new ModesRenderSystem();
	Ref<TestRenderServer> renderServer;
	Ref<RefusingEnvironment> environment;
	Ref<ActionContext> context;
};

//! A number result, or the text "undefined" and the like for anything else, so that tables compare both.
std::wstring shown(const ActionValue& value)
{
	// The type goes in front because the same idea comes back in different types: the level
	// statistics answer rumble as "number 1", the configure screen as "boolean true". Comparing
	// the bare value would hide a change from one to the other.
	if (value.isNumber())
		return L"number " + value.asString();
	if (value.isBoolean())
		return L"boolean " + value.asString();
	return value.isUndefined() ? L"undefined" : L"other " + value.asString();
}

// One row of a table of script calls: the method is looked up by name on the object, called with
// the arguments, and its result compared in the form that shown() gives.
struct Call
{
	const wchar_t* method;
	std::vector<ActionValue> args;
	std::wstring expected;
};

}

// Checks the read-only side of the statistics against totals worked out by hand from the fixture's
// seed. A wrong number of arguments gives undefined rather than 0, so a script can tell a bad call
// from an unplayed level.
TEST_F(MovieClassesTest, LevelStatsAnswersFromTheSeededSaveGame)
{
	// Arguments are turned into integers before use: 0.9 and 2.7 become 0 and 2, which is level 2
	// with 300, and true and false become 1 and 0, the first level of group 1 with 100. Group 1,
	// level 5 is index 15 overall, as the ten levels of group 0 come first.
	Ref<As_qel_quibra_LevelStats> levelStats = createLevelStatsClass(gameEnvironment);
	// Percentages are cut off, not rounded. Level 2 has 37 of 120 pixels, 30.8, so 30. Group 0 has
	// 10 + 37 = 47 of 9 x 10 + 120 = 210, which is 22.4, so 22. Group 1 has 50 of 100 and group 2
	// has 3 of 30. Over the whole game, 100 of 340 is 29.4, so 29. Group 7 doesn't exist, and its
	// 5000 is ten times the 500 of level 0. Group 2 answers 10 total levels although it was
	// described with 3.
	const std::vector<Call> calls = {
		{ L"getSavedScore", { number(0), number(2) }, L"number 300" },
		{ L"getSavedScore", { number(1), number(5) }, L"number 100" },
		{ L"getSavedScore", { number(0.9f), number(2.7f) }, L"number 300" },
		{ L"getSavedScore", { ActionValue(true), ActionValue(false) }, L"number 100" },
		{ L"getSavedScore", { text(L"0"), number(2) }, L"number 300" },
		{ L"getSavedScore", { number(0) }, L"undefined" },
		{ L"getSavedScore", { number(0), number(2), number(0) }, L"undefined" },
		// A group beyond the description maps every level to level 0.
		{ L"getSavedScore", { number(5), number(3) }, L"number 500" },
		{ L"getScoreGroup", { number(7) }, L"number 5000" },
		{ L"getSavedFlowers", { number(0), number(0) }, L"number 1" },
		{ L"getSavedFlowers", { number(0), number(1) }, L"number 0" },
		{ L"getSavedFlowers", { number(0), number(2) }, L"number 3" },
		{ L"getSavedPixelation", { number(0), number(2) }, L"number 30" },
		{ L"getSavedPixelation", { number(0), number(0) }, L"number 100" },
		{ L"getSavedPixelation", { number(0), number(1) }, L"number 0" },
		{ L"getTotalFlowersGroup", { number(0) }, L"number 19" },
		{ L"getTotalFlowersGroup", { number(1) }, L"number 20" },
		{ L"getTotalFlowersGroup", { number(2) }, L"number 6" },
		{ L"getTakenFlowersGroup", { number(0) }, L"number 4" },
		{ L"getTakenFlowersGroup", { number(2) }, L"number 1" },
		{ L"getTotalLevelsGroup", { number(2) }, L"number 10" },
		{ L"getTotalLevelsGroup", {}, L"undefined" },
		{ L"getTakenLevelsGroup", { number(0) }, L"number 2" },
		{ L"getTakenLevelsGroup", { number(1) }, L"number 10" },
		{ L"getTakenLevelsGroup", { number(2) }, L"number 1" },
		{ L"getPixelationGroup", { number(0) }, L"number 22" },
		{ L"getPixelationGroup", { number(1) }, L"number 50" },
		{ L"getPixelationGroup", { number(2) }, L"number 10" },
		{ L"getScoreGroup", { number(0) }, L"number 800" },
		{ L"getScoreGroup", { number(1) }, L"number 1000" },
		{ L"getScoreGroup", { number(2) }, L"number 50" },
		// Every level of group 1 has a score, which answers as a group whose first level is unplayed.
		{ L"getFirstUnplayedLevel", { number(0) }, L"number 1" },
		{ L"getFirstUnplayedLevel", { number(1) }, L"number 0" },
		{ L"getFirstUnplayedLevel", { number(2) }, L"number 0" },
		{ L"getCurrentTheme", {}, L"number 2" },
		{ L"getCurrentGroup", {}, L"number 1" },
		{ L"getTotalPixelation", {}, L"number 29" },
		{ L"getTotalScore", {}, L"number 1850" },
		{ L"getTotalScore", { number(1) }, L"undefined" },
		{ L"getTotalFlowersTaken", {}, L"number 25" },
		{ L"getTotalFlowersInWorld", {}, L"number 45" },
		{ L"getUnlockRequirement", { text(L"World2") }, L"number 30" },
		{ L"getUnlockRequirement", { text(L"Theme3") }, L"number 12" },
		{ L"getUnlockRequirement", { text(L"World9") }, L"number 0" },
		{ L"getSoundFxVolume", {}, L"number 0.8" },
		{ L"getAmbientVolume", {}, L"number 0.6" },
		{ L"getMusicVolume", {}, L"number 0.4" },
		{ L"getRumbleEnabled", {}, L"number 1" },
	};
	// A level counts as taken when its score isn't 0. In group 0 these are levels 0 and 2, giving
	// 2 levels, 500 + 300 = 800 points and 1 + 3 = 4 flowers. The first unplayed level there is 1;
	// in group 2 it is 0, since only its second level, index 21, has a score. An unlockable that
	// isn't in the description requires 0.
	for (const Call& call : calls)
		EXPECT_EQ(call.expected, shown(callMethod(context, levelStats, call.method, call.args))) << call.method << " with " << call.args.size();

	// Constructing gives nothing; a method called on another object does nothing.
	EXPECT_TRUE(korvane::test::construct(levelStats, context).isUndefined());
	// The same function is called with a plain object as its "this", which shows that the method
	// checks what it is called on before touching any game data.
	Ref<ActionObject> other = new ActionObject();
	EXPECT_TRUE(korvane::test::callFunction(context, korvane::test::memberFunction(levelStats, L"getTotalScore"), other).isUndefined());
}

// Checks that each setter reaches the shared save game directly, and how it converts its argument.
// Only the object in memory is compared; nothing here reads or writes a stored file.
TEST_F(MovieClassesTest, LevelStatsSettersChangeTheSaveGameInMemory)
{
	Ref<As_qel_quibra_LevelStats> levelStats = createLevelStatsClass(gameEnvironment);
	// Rumble is on only if the argument, cut to an integer, is exactly 1. So 1.9 turns it on, 2.0
	// and -1 turn it off, and the text "1" does too, because text converts to 0 here.
	const struct
	{
		std::vector<ActionValue> args;
		bool rumble;
	} rumbles[] = {
		{ { number(1.9f) }, true }, { { number(2.0f) }, false }, { { ActionValue(true) }, true }, { { text(L"1") }, false },
		{ { number(-1.0f) }, false }, { { number(NaN) }, false }, { { number(1.0f) }, true },
	};
	for (const auto& rumble : rumbles)
	{
		// Starts from the opposite value, so a setter that did nothing would fail the row instead
		// of passing by accident.
		saveGame->m_rumbleEnabled = !rumble.rumble;
		EXPECT_TRUE(callMethod(context, levelStats, L"setRumbleEnabled", rumble.args).isUndefined());
		EXPECT_EQ(rumble.rumble, saveGame->m_rumbleEnabled) << shown(rumble.args[0]) << " " << rumble.args[0].asString();
	}
	// The last row of the table left rumble on, hence 1. The field is then changed behind the
	// class's back, to show that the getter reads the save game each time.
	EXPECT_EQ(L"number 1", shown(callMethod(context, levelStats, L"getRumbleEnabled")));
	saveGame->m_rumbleEnabled = false;
	EXPECT_EQ(L"number 0", shown(callMethod(context, levelStats, L"getRumbleEnabled")));

	// Volumes are plain numbers, not clamped; text is 0.
	callMethod(context, levelStats, L"setMusicVolume", { number(1.5f) });
	callMethod(context, levelStats, L"setAmbientVolume", { text(L"0.5") });
	callMethod(context, levelStats, L"setSoundFxVolume", { ActionValue(true) });
	EXPECT_EQ(1.5f, saveGame->m_musicVolume);
	EXPECT_EQ(0.0f, saveGame->m_ambientVolume);
	EXPECT_EQ(1.0f, saveGame->m_soundFxVolume);
	EXPECT_EQ(L"number 1.5", shown(callMethod(context, levelStats, L"getMusicVolume")));

	// The theme is truncated; without its argument nothing changes.
	callMethod(context, levelStats, L"setCurrentTheme", { number(3.7f) });
	EXPECT_EQ(3, saveGame->m_currentTheme);
	callMethod(context, levelStats, L"setCurrentTheme", {});
	callMethod(context, levelStats, L"setMusicVolume", {});
	EXPECT_EQ(3, saveGame->m_currentTheme);
	EXPECT_EQ(1.5f, saveGame->m_musicVolume);
}

// A game environment may exist before there is any save data. The getters must then answer 0, not
// undefined and not fail, so that a menu can still be drawn.
TEST_F(MovieClassesTest, LevelStatsWithoutASaveGameReadsZeros)
{
	Ref<GameEnvironment> empty = new GameEnvironment(description, nullptr, nullptr);
	Ref<As_qel_quibra_LevelStats> levelStats = createLevelStatsClass(empty);
	// The flowers in the world read 0 as well, although the description that lists them is
	// present.
	for (const wchar_t* method : { L"getTotalScore", L"getTotalPixelation", L"getTotalFlowersTaken", L"getTotalFlowersInWorld", L"getRumbleEnabled", L"getCurrentTheme" })
		EXPECT_EQ(L"number 0", shown(callMethod(context, levelStats, method))) << method;
	for (const wchar_t* method : { L"getTakenLevelsGroup", L"getScoreGroup", L"getFirstUnplayedLevel", L"getPixelationGroup" })
		EXPECT_EQ(L"number 0", shown(callMethod(context, levelStats, method, { number(0) }))) << method;
	// Unlock requirements come from the description, so they are still answered without a save
	// game.
	EXPECT_EQ(L"number 30", shown(callMethod(context, levelStats, L"getUnlockRequirement", { text(L"World2") })));
	// There is nothing to store the value in; the call just has to return without touching the
	// absent save game.
	callMethod(context, levelStats, L"setRumbleEnabled", { number(1) });
}

// The group and level come from the level the context was built with, not from the save game: the
// saved group is 1 throughout, yet a level of group 0 answers 0. High scores do come from the save
// game. Parameters are a separate store that scripts write by name and the test reads back
// directly.
TEST_F(MovieClassesTest, GameAnswersForTheLevelBeingPlayed)
{
	Ref<Parameters> parameters = new Parameters();
	// Builds a new Game for each level but with the same parameters object, so what a script sets
	// can be checked from outside.
	const auto gameFor = [&](const Guid& level) {
		return createGameClass(new GameContext(environment, gameEnvironment, parameters, nullptr, nullptr, nullptr, level, {}));
	};
	// The saved theme is 2, which reads as 1 for levels of groups 1 and 2, while group 0 gives -1
	// whatever the saved theme is. Level 2 of group 2 is index 22, which has no score and so
	// answers 0.
	const struct
	{
		Guid level;
		const wchar_t* group;
		const wchar_t* index;
		const wchar_t* highScore;
		const wchar_t* theme;
	} levels[] = {
		{ levelGuid(0, 2), L"number 0", L"number 2", L"number 300", L"number -1" },
		{ levelGuid(1, 4), L"number 1", L"number 4", L"number 100", L"number 1" },
		{ levelGuid(2, 1), L"number 2", L"number 1", L"number 50", L"number 1" },
		{ levelGuid(2, 2), L"number 2", L"number 2", L"number 0", L"number 1" },
		// Not in the description: group 0, level 0, no score, the first theme.
		{ guidOf(77), L"number 0", L"number 0", L"number 0", L"number -1" },
	};
	for (const auto& level : levels)
	{
		Ref<As_qel_quibra_Game> game = gameFor(level.level);
		EXPECT_EQ(level.group, shown(callMethod(context, game, L"getCurrentGroup")));
		EXPECT_EQ(level.index, shown(callMethod(context, game, L"getCurrentLevel")));
		EXPECT_EQ(level.highScore, shown(callMethod(context, game, L"getCurrentHighScore")));
		EXPECT_EQ(level.theme, shown(callMethod(context, game, L"getCurrentTheme")));
		// An argument too many makes even a getter without parameters answer undefined.
		EXPECT_EQ(L"undefined", shown(callMethod(context, game, L"getCurrentLevel", { number(0) })));
	}
	// The saved theme is kept within the themes there are.
	saveGame->m_currentTheme = 9;
	EXPECT_EQ(L"number 2", shown(callMethod(context, gameFor(levelGuid(1, 0)), L"getCurrentTheme")));

	Ref<As_qel_quibra_Game> game = gameFor(levelGuid(1, 0));
	// Values are stored as integers, cut towards zero: 2.9 becomes 2 and -3.5 becomes -3, not -4.
	// Text is 0 even if it spells a number, and so is NaN.
	const struct
	{
		ActionValue value;
		int32_t stored;
	} values[] = { { number(2.9f), 2 }, { ActionValue(true), 1 }, { text(L"5"), 0 }, { number(-3.5f), -3 }, { number(NaN), 0 } };
	for (const auto& value : values)
	{
		EXPECT_TRUE(callMethod(context, game, L"setParameter", { text(L"SCORE"), value.value }).isUndefined());
		EXPECT_EQ(value.stored, parameters->get(L"SCORE")) << value.value.asString();
	}
	callMethod(context, game, L"setParameter", { text(L"STARS"), number(4) });
	EXPECT_EQ(L"number 4", shown(callMethod(context, game, L"getParameter", { text(L"STARS") })));
	// A name never set reads 0 and is not added; wrong counts do nothing.
	EXPECT_EQ(L"number 0", shown(callMethod(context, game, L"getParameter", { text(L"NEVER") })));
	// Looks at the stored map itself, since the 0 read above would be the same whether or not
	// reading had inserted an entry.
	EXPECT_EQ(0u, parameters->getValues().count(L"NEVER"));
	callMethod(context, game, L"setParameter", { text(L"STARS") });
	callMethod(context, game, L"setParameter", { text(L"STARS"), number(9), number(9) });
	// Both calls with a wrong count are covered by this one check: neither the missing value nor
	// the 9 replaced the 4 set earlier.
	EXPECT_EQ(4, parameters->get(L"STARS"));
	EXPECT_EQ(L"undefined", shown(callMethod(context, game, L"getParameter", {})));
	EXPECT_TRUE(korvane::test::construct(game, context).isUndefined());
}

// Listeners are kept in the order they were added, and duplicates stay as separate entries, so an
// object added twice is notified twice. The list takes objects without checking that they have a
// usable onScoreUpdate; that is decided at notification, where such entries are passed over
// silently.
TEST_F(MovieClassesTest, GameNotifiesItsListenersInOrderOncePerEntry)
{
	korvane::test::ScriptRunner runner;
	Ref<As_qel_quibra_Game> game = createGameClass(new GameContext(environment, gameEnvironment, new Parameters(), nullptr, nullptr, nullptr, levelGuid(1, 0), {}));
	runner.global->setMember(L"Game", ActionValue(game));
	// Two listeners whose onScoreUpdate trace their names, made by a script; one without it; one whose member is no function.
	const auto listener = [&](const std::string& name) {
		// Assembles the equivalent of an empty object in register 1, a nameless function in
		// register 2 that traces the listener's name, and the assignment of one to the other. The
		// object is then stored in a variable of the same name, through which the test gets hold
		// of it. Each value is popped once it sits in a register, so the stack is empty again
		// before the next step.
		Asm program;
		program.push({ Asm::num(0) }).op(korvane::test::op::InitObject).storeRegister(1).op(korvane::test::op::Pop);
		program.defineFunction("", {}).push({ Asm::str(name) }).op(korvane::test::op::Trace).endFunction();
		program.storeRegister(2).op(korvane::test::op::Pop);
		program.push({ Asm::reg(1), Asm::str("onScoreUpdate"), Asm::reg(2) }).op(korvane::test::op::SetMember);
		program.push({ Asm::str(name), Asm::reg(1) }).op(korvane::test::op::SetVariable).end();
		runner.run(program);
		ActionValue value;
		runner.global->getMember(std::wstring(name.begin(), name.end()), value);
		// The variable is looked for on the global object first and then on the runner's own
		// object, so the helper works wherever SetVariable has put it.
		if (!value.isObject())
			runner.self->getMember(std::wstring(name.begin(), name.end()), value);
		return value;
	};
	const ActionValue first = listener("first");
	const ActionValue second = listener("second");
	ASSERT_TRUE(first.isObject() && second.isObject());
	// Stands for a listener that has no onScoreUpdate at all; the next one has the member, but
	// with a number in it.
	Ref<ActionObject> silent = new ActionObject();
	Ref<ActionObject> notFunction = new ActionObject();
	notFunction->setMember(L"onScoreUpdate", number(3));

	callMethod(runner.context, game, L"addListener", { first });
	callMethod(runner.context, game, L"addListener", { ActionValue(silent) });
	callMethod(runner.context, game, L"addListener", { second });
	callMethod(runner.context, game, L"addListener", { first });
	callMethod(runner.context, game, L"addListener", { ActionValue(notFunction) });
	callMethod(runner.context, game, L"addListener", {});
	callMethod(runner.context, game, L"addListener", { ActionValue(nullptr) });
	callMethod(runner.context, game, L"addListener", { ActionValue() });
	// Five of the eight calls add an entry: first, silent, second, first again and notFunction.
	// The call without an argument and those with null and undefined add nothing.
	EXPECT_EQ(5u, game->getListeners().size());

	korvane::test::LogCapture traces(log::debug);
	game->notifyScoreUpdate(runner.context);
	EXPECT_EQ((std::vector<std::wstring>{ L"TRACE \"first\"", L"TRACE \"second\"", L"TRACE \"first\"" }), traces.lines());

	// One removal takes only the first of the two entries.
	callMethod(runner.context, game, L"removeListener", { first });
	// A number is no listener, so this call must leave the list as it is; together with the
	// removal above, five entries become four.
	callMethod(runner.context, game, L"removeListener", { number(1) });
	EXPECT_EQ(4u, game->getListeners().size());
	korvane::test::LogCapture again(log::debug);
	game->notifyScoreUpdate(runner.context);
	// The remaining "first" comes after "second", which proves that the earlier of its two entries
	// was the one taken out.
	EXPECT_EQ((std::vector<std::wstring>{ L"TRACE \"second\"", L"TRACE \"first\"" }), again.lines());
}

// A mode takes its values only from four or more arguments; with fewer it is made all the same,
// but with each field at 0. Further arguments are ignored.
TEST_F(MovieClassesTest, DisplayModesAreMadeWithFourArgumentsOrNone)
{
	Ref<As_qel_palisar_DisplayMode> displayModeClass = getDisplayModeClass();
	// The class is one shared object, so modes made by different callers have the same prototype.
	EXPECT_EQ(displayModeClass, getDisplayModeClass());
	// The refresh rate is kept in 16 bits, so 65536 + 75 wraps round to 75. Fractions are cut,
	// 1920.7 to 1920, true counts as 1, and the text "800" as 0 while the numbers beside it are
	// kept.
	const struct
	{
		std::vector<ActionValue> args;
		uint32_t width, height;
		uint16_t refreshRate, colorBits;
	} cases[] = {
		{ { number(1920), number(1080) }, 0, 0, 0, 0 },
		{ { number(1920), number(1080), number(60) }, 0, 0, 0, 0 },
		{ {}, 0, 0, 0, 0 },
		{ { number(1920.7f), number(1080), number(60), number(32) }, 1920, 1080, 60, 32 },
		{ { number(1280), number(720), number(65536 + 75), ActionValue(true) }, 1280, 720, 75, 1 },
		{ { text(L"800"), number(600), number(60), number(16), number(1) }, 0, 600, 60, 16 },
	};
	for (const auto& c : cases)
	{
		Ref<AsDisplayMode> mode = newMode(c.args);
		ASSERT_TRUE(mode);
		SCOPED_TRACE(testing::Message() << c.args.size() << " arguments");
		EXPECT_EQ(c.width, mode->width);
		EXPECT_EQ(c.height, mode->height);
		EXPECT_EQ(c.refreshRate, mode->refreshRate);
		EXPECT_EQ(c.colorBits, mode->colorBits);
		// Read as a script reads them, through the prototype's getters.
		EXPECT_EQ(float(c.width), readMember(context, mode, L"width").getNumber());
		EXPECT_EQ(float(c.colorBits), readMember(context, mode, L"colorBits").getNumber());
	}
	// The properties have no setters, and on another object their getters give undefined.
	Ref<AsDisplayMode> mode = newMode({ number(640), number(480), number(60), number(32) });
	// Writing to a property that has only a getter is reported as failed, and the value read
	// afterwards is still the one given at construction.
	EXPECT_FALSE(korvane::test::writeMember(context, mode, L"width", number(5)));
	EXPECT_EQ(640.0f, readMember(context, mode, L"width").getNumber());
	Ref<ActionFunction> getter;
	ActionValue prototype;
	ASSERT_TRUE(displayModeClass->getMember(L"prototype", prototype) && prototype.isObject());
	ASSERT_TRUE(prototype.getObject()->getPropertyGetter(L"height", getter) && getter);
	// The getter is taken from the prototype and run on a plain object, which has no native width
	// or height behind it; it must notice that rather than read from the wrong type.
	EXPECT_TRUE(korvane::test::callFunction(context, getter, Ref<ActionObject>(new ActionObject())).isUndefined());
}

// A configure object copies the settings when it is made and never looks at them again for its
// getters. The test first reads the defaults from empty settings, then stores values and makes a
// second object to see how they are translated and limited.
TEST_F(MovieClassesTest, ConfigureTakesASnapshotWithTheScreensDefaults)
{
	Ref<As_qel_palisar_Configure> configureClass = createConfigureClass(environment);
	Ref<AsConfigure> configure = newConfigure(configureClass);
	ASSERT_TRUE(configure);
	const struct
	{
		const wchar_t* method;
		std::wstring expected;
	} defaults[] = {
		{ L"getMultiSample", L"number 4" }, { L"getTextureQuality", L"number 1" }, { L"getShadowQuality", L"number 1" },
		{ L"getMasterVolume", L"number 1" }, { L"getRumbleEnable", L"boolean true" },
	};
	for (const auto& entry : defaults)
		EXPECT_EQ(entry.expected, shown(callMethod(context, configure, entry.method))) << entry.method;
	ActionValue mode = callMethod(context, configure, L"getDisplayMode");
	ASSERT_TRUE(mode.isObject());
	EXPECT_EQ(L"number 1280", shown(readMember(context, mode.getObject(), L"width")));
	EXPECT_EQ(L"number 720", shown(readMember(context, mode.getObject(), L"height")));
	// The settings' size carries no refresh rate, so the mode made from it has 0 there.
	EXPECT_EQ(L"number 0", shown(readMember(context, mode.getObject(), L"refreshRate")));

	// The render system's modes, in its order.
	ActionValue modes = callMethod(context, configure, L"getAvailableDisplayModes");
	auto* array = modes.isObject() ? checkedCast<Array>(static_cast<Object*>(modes.getObject())) : nullptr;
	ASSERT_TRUE(array);
	ASSERT_EQ(3u, array->size());
	const auto* last = checkedCast<AsDisplayMode>(static_cast<Object*>((*array)[2].getObject()));
	ASSERT_TRUE(last);
	EXPECT_EQ(1920u, last->width);
	EXPECT_EQ(1080u, last->height);
	EXPECT_EQ(50u, last->refreshRate);
	EXPECT_EQ(32u, last->colorBits);

	// Stored values are read; ones no setter would accept are shown as the setters would make them.
	settings->setProperty<PropertyInteger>(L"Render.SkipMips", 0);
	// The stored shadow quality is one higher than the script's, so 7 would be 6, which is limited
	// to 2. Texture quality runs opposite to the setting: it is 2 minus the skipped mip levels, so
	// 0 skipped is quality 2. A multisample count of 3 falls to the next lower usable one, 2.
	settings->setProperty<PropertyInteger>(L"World.ShadowQuality", 7);
	settings->setProperty<PropertyInteger>(L"Render.MultiSample", 3);
	settings->setProperty<PropertyFloat>(L"Audio.MasterVolume", 0.25f);
	settings->setProperty<PropertyBoolean>(L"Input.Rumble", false);
	// A text where a number belongs counts as no value, so the width falls back to 1280.
	settings->setProperty<PropertyString>(L"Render.DisplayMode/Width", L"wide");
	Ref<AsConfigure> stored = newConfigure(configureClass);
	EXPECT_EQ(2, stored->getTextureQuality());
	EXPECT_EQ(2, stored->getShadowQuality());
	EXPECT_EQ(2, stored->getMultiSample());
	EXPECT_EQ(0.25f, stored->getMasterVolume());
	EXPECT_FALSE(stored->getRumbleEnable());
	EXPECT_EQ(1280, stored->getWidth());
	// The first snapshot kept what it took.
	EXPECT_EQ(1, configure->getTextureQuality());
}

// Setters never report a problem to the script: they return undefined and either limit the value
// or keep the old one. What the getters show is therefore what apply would write.
TEST_F(MovieClassesTest, ConfigureSettersKeepValuesTheServersCanUse)
{
	Ref<AsConfigure> configure = newConfigure(createConfigureClass(environment));
	ASSERT_TRUE(configure);
	// Rows run on one object, so their order matters: the NaN row expects 0.5 because the row
	// before it set that, and the last multisample row leaves the 4 checked at the end of the
	// test. Multisample counts go down to the nearest of 0, 2, 4, 8 and 16, so 3 gives 2, 1 gives
	// 0 and 64 gives 16. Shadow quality is limited to -1 to 2, texture quality to 0 to 2 and
	// volume to at most 1.
	const struct
	{
		const wchar_t* setter;
		ActionValue argument;
		const wchar_t* getter;
		std::wstring expected;
	} cases[] = {
		// Text converts to 0, which is a count of its own.
		{ L"setMultiSample", text(L"4"), L"getMultiSample", L"number 0" },
		{ L"setMultiSample", number(8), L"getMultiSample", L"number 8" },
		{ L"setMultiSample", number(3), L"getMultiSample", L"number 2" },
		{ L"setMultiSample", number(1), L"getMultiSample", L"number 0" },
		{ L"setMultiSample", number(64), L"getMultiSample", L"number 16" },
		{ L"setMultiSample", number(-5), L"getMultiSample", L"number 0" },
		{ L"setMultiSample", number(4.9f), L"getMultiSample", L"number 4" },
		{ L"setTextureQuality", number(2), L"getTextureQuality", L"number 2" },
		{ L"setTextureQuality", number(3), L"getTextureQuality", L"number 2" },
		{ L"setTextureQuality", number(-4), L"getTextureQuality", L"number 0" },
		{ L"setTextureQuality", number(1), L"getTextureQuality", L"number 1" },
		{ L"setTextureQuality", ActionValue(), L"getTextureQuality", L"number 0" },
		{ L"setShadowQuality", number(2), L"getShadowQuality", L"number 2" },
		{ L"setShadowQuality", number(-1), L"getShadowQuality", L"number -1" },
		{ L"setShadowQuality", number(-7), L"getShadowQuality", L"number -1" },
		{ L"setShadowQuality", number(9), L"getShadowQuality", L"number 2" },
		{ L"setMasterVolume", ActionValue(true), L"getMasterVolume", L"number 1" },
		{ L"setMasterVolume", number(0.5f), L"getMasterVolume", L"number 0.5" },
		{ L"setMasterVolume", number(NaN), L"getMasterVolume", L"number 0.5" },
		{ L"setMasterVolume", number(3), L"getMasterVolume", L"number 1" },
		{ L"setMasterVolume", text(L"0.2"), L"getMasterVolume", L"number 0" },
		{ L"setRumbleEnable", number(0), L"getRumbleEnable", L"boolean false" },
		{ L"setRumbleEnable", text(L"yes"), L"getRumbleEnable", L"boolean false" },
		{ L"setRumbleEnable", text(L"true"), L"getRumbleEnable", L"boolean true" },
	};
	for (const auto& c : cases)
	{
		EXPECT_TRUE(callMethod(context, configure, c.setter, { c.argument }).isUndefined());
		EXPECT_EQ(c.expected, shown(callMethod(context, configure, c.getter))) << c.setter << " " << c.argument.asString();
	}

	// A listed mode is taken; an unlisted one, or anything that is no display mode, is refused.
	callMethod(context, configure, L"setDisplayMode", { ActionValue(newMode({ number(1920), number(1080), number(0), number(0) })) });
	// Only the size has to match a listed mode: this one was made with refresh rate and colour
	// bits 0, while the list has 50 and 32.
	EXPECT_EQ(1920, configure->getWidth());
	EXPECT_EQ(1080, configure->getHeight());
	{
		korvane::test::LogCapture warnings(log::warning);
		callMethod(context, configure, L"setDisplayMode", { ActionValue(newMode({ number(1234), number(567), number(60), number(32) })) });
		EXPECT_EQ(1u, warnings.lines().size());
	}
	// With two arguments the mode is 0 x 0, so it is refused although 640 x 480 itself is listed.
	callMethod(context, configure, L"setDisplayMode", { ActionValue(newMode({ number(640), number(480) })) });
	callMethod(context, configure, L"setDisplayMode", { number(640) });
	callMethod(context, configure, L"setDisplayMode", {});
	// Having members named width and height isn't enough; the argument must be a real display mode
	// object, so this one changes nothing.
	Ref<ActionObject> lookalike = new ActionObject();
	lookalike->setMember(L"width", number(640));
	lookalike->setMember(L"height", number(480));
	callMethod(context, configure, L"setDisplayMode", { ActionValue(lookalike) });
	EXPECT_EQ(1920, configure->getWidth());
	EXPECT_EQ(1080, configure->getHeight());

	// Without listed modes, any size the settings accept.
	renderSystem->modes.clear();
	callMethod(context, configure, L"setDisplayMode", { ActionValue(newMode({ number(1000), number(700), number(0), number(0) })) });
	EXPECT_EQ(1000, configure->getWidth());
	// Even without a list there are limits: neither a width of 100 nor a negative one replaces the
	// 1000 accepted before.
	callMethod(context, configure, L"setDisplayMode", { ActionValue(newMode({ number(100), number(700), number(0), number(0) })) });
	callMethod(context, configure, L"setDisplayMode", { ActionValue(newMode({ number(-1000), number(700), number(0), number(0) })) });
	EXPECT_EQ(1000, configure->getWidth());

	// Called on anything but a snapshot, the methods do nothing.
	Ref<ActionFunction> setter = korvane::test::memberFunction(configure, L"setMultiSample");
	Ref<ActionFunction> getter = korvane::test::memberFunction(configure, L"getMultiSample");
	ASSERT_TRUE(setter && getter);
	EXPECT_TRUE(korvane::test::callFunction(context, getter, Ref<ActionObject>(new ActionObject())).isUndefined());
	// A display mode is a native object too, but of another class, so the setter must refuse it
	// just like a plain object.
	EXPECT_TRUE(korvane::test::callFunction(context, setter, newMode({}), { number(8) }).isUndefined());
	EXPECT_EQ(L"number 4", shown(callMethod(context, configure, L"getMultiSample")));
}

// The options screen shows the size the game is drawn at, not the wish in the settings, which the
// render server may have met with the nearest mode the display offers, or with none it lists.
TEST_F(MovieClassesTest, ConfigureShowsTheDisplayModeOfTheRenderView)
{
	Ref<As_qel_palisar_Configure> configureClass = createConfigureClass(environment);
	// Reads the size the way a script would, through the getters of the mode returned. Since
	// shown() puts the type in front, a width that came back undefined would appear in the text.
	const auto shownMode = [&](AsConfigure* configure) {
		const ActionValue mode = callMethod(context, configure, L"getDisplayMode");
		return mode.isObject() ? shown(readMember(context, mode.getObject(), L"width")) + L" x " + shown(readMember(context, mode.getObject(), L"height"))
							   : std::wstring(L"none");
	};
	// The view's size is shown whenever it has one, listed or not. At 0 x 0, as before a window
	// exists, the 1280 x 720 of the settings is shown instead.
	const struct
	{
		int32_t width;
		int32_t height;
		const wchar_t* expected;
	} cases[] = {
		{ 1024, 768, L"number 1024 x number 768" },
		{ 1920, 1080, L"number 1920 x number 1080" },
		// A size the display does not list (a window made smaller to fit the screen).
		{ 1022, 745, L"number 1022 x number 745" },
		// No size yet: the settings' wish.
		{ 0, 0, L"number 1280 x number 720" },
	};
	for (const auto& c : cases)
	{
		// Set before the configure object is made, since that is when the view's size is taken.
		renderServer->renderView = new SizedRenderView(c.width, c.height);
		Ref<AsConfigure> configure = newConfigure(configureClass);
		ASSERT_TRUE(configure);
		EXPECT_EQ(c.expected, shownMode(configure)) << c.width << " x " << c.height;
		// Applying other options keeps the wish: a larger display gets it back.
		callMethod(context, configure, L"setShadowQuality", { number(1) });
		EXPECT_EQ(L"boolean true", shown(callMethod(context, configure, L"apply")));
		// The size shown and the size written are kept apart: with a view of 1024 x 768, apply
		// still writes 1280 x 720, because no mode was chosen. The fallback -1 shows that the
		// property was really written.
		EXPECT_EQ(1280, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width", -1));
		EXPECT_EQ(720, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Height", -1));
	}

	// A mode chosen on the screen is shown as chosen, and applied.
	renderServer->renderView = new SizedRenderView(1024, 768);
	Ref<AsConfigure> configure = newConfigure(configureClass);
	ASSERT_TRUE(configure);
	callMethod(context, configure, L"setDisplayMode", { ActionValue(newMode({ number(640), number(480), number(60), number(32) })) });
	EXPECT_EQ(L"number 640 x number 480", shownMode(configure));
	EXPECT_EQ(L"boolean true", shown(callMethod(context, configure, L"apply")));
	EXPECT_EQ(640, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width", -1));
	EXPECT_EQ(480, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Height", -1));
}

// Follows the values from two snapshots through apply into the settings and on to the render
// server, then through the two ways it can go wrong: the request refused at once, or accepted and
// failing later in a server. Apply only writes the settings and leaves a request pending;
// reconfigureServers() is what carries it out.
TEST_F(MovieClassesTest, ApplyWritesTheSevenSettingsForTheNextFrameAndTheLastApplyWins)
{
	Ref<As_qel_palisar_Configure> configureClass = createConfigureClass(environment);
	Ref<AsConfigure> first = newConfigure(configureClass);
	// Made before anything is applied, so it holds defaults for what it doesn't change itself:
	// texture quality 1, shadow quality 1 and volume 1.
	Ref<AsConfigure> second = newConfigure(configureClass);
	ASSERT_TRUE(first && second);
	callMethod(context, first, L"setTextureQuality", { number(2) });
	callMethod(context, first, L"setShadowQuality", { number(2) });
	callMethod(context, first, L"setMasterVolume", { number(0.5f) });
	callMethod(context, second, L"setMultiSample", { number(2) });
	callMethod(context, second, L"setRumbleEnable", { ActionValue(false) });

	// Nothing is applied before the next frame's reconfiguration.
	EXPECT_EQ(L"boolean true", shown(callMethod(context, first, L"apply")));
	EXPECT_TRUE(environment->isReconfigurePending());
	EXPECT_EQ(0, renderServer->reconfigures);
	// Texture quality 2 is written as 2 - 2 = 0 skipped mip levels, and shadow quality 2 as 2 + 1
	// = 3. The properties first never changed are written too, with their defaults. Each fallback
	// differs from the expected value, so a property left out would fail here.
	EXPECT_EQ(0, settings->getProperty<PropertyInteger>(L"Render.SkipMips", -1));
	EXPECT_EQ(3, settings->getProperty<PropertyInteger>(L"World.ShadowQuality", -1));
	EXPECT_EQ(0.5f, settings->getProperty<PropertyFloat>(L"Audio.MasterVolume", -1.0f));
	EXPECT_EQ(1280, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Width", -1));
	EXPECT_EQ(720, settings->getProperty<PropertyInteger>(L"Render.DisplayMode/Height", -1));
	EXPECT_EQ(4, settings->getProperty<PropertyInteger>(L"Render.MultiSample", -1));
	EXPECT_TRUE(settings->getProperty<PropertyBoolean>(L"Input.Rumble", false));
	// Has to succeed, as it makes the first set of values the one in use before the next is
	// applied.
	ASSERT_TRUE(environment->reconfigureServers());
	EXPECT_EQ(1, renderServer->reconfigures);
	EXPECT_EQ(0, renderServer->seenSkipMips);

	// The second snapshot was taken before the first was applied: applied last, all of it wins.
	EXPECT_EQ(L"boolean true", shown(callMethod(context, second, L"apply")));
	// Defaults of the second snapshot replace what the first had chosen: skipped mip levels go
	// from 0 back to 2 - 1 = 1, shadow quality from 3 to 2 and volume from 0.5 to 1.
	EXPECT_EQ(1, settings->getProperty<PropertyInteger>(L"Render.SkipMips", -1));
	EXPECT_EQ(2, settings->getProperty<PropertyInteger>(L"World.ShadowQuality", -1));
	EXPECT_EQ(1.0f, settings->getProperty<PropertyFloat>(L"Audio.MasterVolume", -1.0f));
	EXPECT_EQ(2, settings->getProperty<PropertyInteger>(L"Render.MultiSample", -1));
	EXPECT_FALSE(settings->getProperty<PropertyBoolean>(L"Input.Rumble", true));
	// Makes the second snapshot's values the working ones, which the failing reconfiguration
	// further down must return to.
	ASSERT_TRUE(environment->reconfigureServers());

	// A refused request keeps the settings as they were and says so.
	environment->refuse = true;
	// Would be written as 2 skipped mip levels, so the 1 found after the refused apply shows that
	// the settings still hold the second snapshot's values.
	callMethod(context, first, L"setTextureQuality", { number(0) });
	{
		korvane::test::LogCapture errors(log::error);
		EXPECT_EQ(L"boolean false", shown(callMethod(context, first, L"apply")));
		EXPECT_EQ(1u, errors.lines().size());
	}
	EXPECT_EQ(1, settings->getProperty<PropertyInteger>(L"Render.SkipMips", -1));
	EXPECT_EQ(2, settings->getProperty<PropertyInteger>(L"Render.MultiSample", -1));
	environment->refuse = false;

	// A server that fails on the new values: the framework puts the working ones back.
	renderServer->failReconfigure = true;
	// Apply still answers true here, since it only reports that the request was taken; the
	// server's failure comes afterwards, when the new value 2 has already been written.
	EXPECT_EQ(L"boolean true", shown(callMethod(context, first, L"apply")));
	EXPECT_EQ(2, settings->getProperty<PropertyInteger>(L"Render.SkipMips", -1));
	environment->reconfigureServers();
	// Back to the values of the last successful reconfiguration, and not just for the property
	// that changed between the attempts: the multisample count returns to 2 from the 4 that first
	// carries.
	EXPECT_EQ(1, settings->getProperty<PropertyInteger>(L"Render.SkipMips", -1));
	EXPECT_EQ(2, settings->getProperty<PropertyInteger>(L"Render.MultiSample", -1));
	renderServer->failReconfigure = false;

	// Without settings there is nothing to write.
	Ref<palisar::Environment> bare = new palisar::Environment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	// A snapshot can still be made without settings or a render server; only apply has to fail,
	// with false for the script and one logged error.
	Ref<AsConfigure> orphan = newConfigure(createConfigureClass(bare));
	ASSERT_TRUE(orphan);
	korvane::test::LogCapture errors(log::error);
	EXPECT_EQ(L"boolean false", shown(callMethod(context, orphan, L"apply")));
	EXPECT_EQ(1u, errors.lines().size());
}

// Runs assembled scripts against the registered classes, so the names, the constructors and the
// argument passing are tested as a movie uses them, not through the native helpers of the other
// tests.
TEST_F(MovieClassesTest, AMovieReachesTheClassesThroughQel)
{
	korvane::test::ScriptRunner runner;
	// The movie may already have an object named qel with members of its own. Registration has to
	// add to it, and "kept" reading 7 later shows that it wasn't replaced.
	Ref<ActionObject> qel = new ActionObject();
	qel->setMember(L"kept", number(7));
	runner.global->setMember(L"qel", ActionValue(qel));
	const MenuMovieClasses classes = registerMenuMovieClasses(runner.global, environment, gameEnvironment);
	ASSERT_TRUE(classes.levelStats);
	// No game context was passed, as in a menu, so there is no Game class.
	EXPECT_FALSE(classes.game);

	using korvane::test::op::CallMethod;
	using korvane::test::op::GetMember;
	using korvane::test::op::GetVariable;
	using korvane::test::op::NewMethod;
	using korvane::test::op::Trace;
	// Leaves the object at the end of the dotted path on the stack: the first name is read as a
	// variable, the others as members of what came before. It needs at least one name.
	const auto path = [](Asm& program, std::initializer_list<const char*> names) {
		auto name = names.begin();
		program.push({ Asm::str(*name++) }).op(GetVariable);
		for (; name != names.end(); ++name)
			program.push({ Asm::str(*name) }).op(GetMember);
	};
	// CallMethod and NewMethod expect the method name on top, then the object, the number of
	// arguments and the arguments with the first uppermost. That is why the count is pushed before
	// path() puts the object above it, and why 1080 is pushed before 1920.
	Asm program;
	// trace(qel.quibra.LevelStats.getTotalScore()); trace(qel.kept);
	program.push({ Asm::num(0) });
	path(program, { "qel", "quibra", "LevelStats" });
	program.push({ Asm::str("getTotalScore") }).op(CallMethod).op(Trace);
	path(program, { "qel", "kept" });
	program.op(Trace);
	// trace(new qel.palisar.DisplayMode(1920, 1080).width); trace(new qel.palisar.DisplayMode(1920.7, 1080, 60, 32).width);
	program.push({ Asm::num(1080), Asm::num(1920), Asm::num(2) });
	path(program, { "qel", "palisar" });
	program.push({ Asm::str("DisplayMode") }).op(NewMethod).push({ Asm::str("width") }).op(GetMember).op(Trace);
	program.push({ Asm::num(32), Asm::num(60), Asm::num(1080), Asm::num(1920.7f), Asm::num(4) });
	path(program, { "qel", "palisar" });
	program.push({ Asm::str("DisplayMode") }).op(NewMethod).push({ Asm::str("width") }).op(GetMember).op(Trace);
	// c = new qel.palisar.Configure(); c.setShadowQuality(2); trace(c.apply());
	program.push({ Asm::num(0) });
	path(program, { "qel", "palisar" });
	// The new object is kept in register 1 because it is needed for two calls; the copy left on
	// the stack is popped.
	program.push({ Asm::str("Configure") }).op(NewMethod).storeRegister(1).op(korvane::test::op::Pop);
	program.push({ Asm::num(2), Asm::num(1), Asm::reg(1), Asm::str("setShadowQuality") }).op(CallMethod).op(korvane::test::op::Pop);
	program.push({ Asm::num(0), Asm::reg(1), Asm::str("apply") }).op(CallMethod).op(Trace).end();
	// The third value is 0 because two arguments leave a display mode empty, while the fourth is
	// 1920.7 cut to 1920. The final "true" is what apply returned.
	EXPECT_EQ((std::vector<std::wstring>{ L"1850", L"7", L"0", L"1920", L"true" }), runner.run(program));
	EXPECT_TRUE(runner.errors.empty());
	// Shadow quality 2 set by the script arrives as 3, in the same settings object the fixture
	// gave to the environment.
	EXPECT_EQ(3, settings->getProperty<PropertyInteger>(L"World.ShadowQuality", -1));

	// The head-up movie's classes add Game over the level's context.
	korvane::test::ScriptRunner hud;
	const MenuMovieClasses hudClasses = registerMenuMovieClasses(hud.global, environment, gameEnvironment,
		new GameContext(environment, gameEnvironment, new Parameters(), nullptr, nullptr, nullptr, levelGuid(0, 2), {}));
	ASSERT_TRUE(hudClasses.game && hudClasses.levelStats);
	Asm query;
	query.push({ Asm::num(0) });
	path(query, { "qel", "quibra", "Game" });
	query.push({ Asm::str("getCurrentHighScore") }).op(CallMethod).op(Trace).end();
	// The context was made for level 2 of group 0, whose seeded score is 300.
	EXPECT_EQ((std::vector<std::wstring>{ L"300" }), hud.run(query));

	// No global object: nothing is made.
	EXPECT_FALSE(registerMenuMovieClasses(static_cast<ActionObject*>(nullptr), environment, gameEnvironment).levelStats);
	EXPECT_FALSE(registerMenuMovieClasses(static_cast<FlashMoviePlayer*>(nullptr), environment, gameEnvironment).levelStats);
}

}
