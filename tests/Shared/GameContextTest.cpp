/*
 * Checks the game context both through direct calls and through Lua scripts that receive it as an
 * argument. The first tests share a fixture holding an online session, a level description, save
 * data and settings; the script tests build a context with null parts and supply just what they
 * need. A script test registers the context's class, runs a text that defines functions, then
 * calls one with the context and reads the effects back through getters, parameters and captured
 * log lines. Classes have to be registered before the script context is created. A test that makes
 * its own context destroys it at the end.
 */
#include <algorithm>
#include <limits>
#include "Common/LogCapture.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/Settings.h"
#include "Framework/Environment.h"
#include "Online/OnlineTestSupport.h"
#include "Script/IScriptContext.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Camera/PlayerCamera.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/Player/MoveControllerPhysics.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/MovementStateStorage.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Parameters.h"
#include "EventRecorder.h"
#include "PlayerTestSupport.h"
#include "Shared/SharedTestSupport.h"

namespace game::test
{
namespace
{

//! A game context over a session of the platform stand-in with two achievements.
class ContextSessionTest : public korvane::test::OnlineTest
{
protected:
	void SetUp() override
	{
		// The base set-up has to run first, since m_manager, used on the next line, comes from it.
		OnlineTest::SetUp();
		ASSERT_TRUE(m_manager->create());
		session = createSession();
		// The session takes changes once the player's statistics have arrived.
		frames(3);
		// Two groups, the first with two levels and the second with three, give five levels
		// numbered 0 to 4 across both groups.
		description = makeDescription({ 2, 3 });
		// The fixture keeps the same save game that the context reads, so a test can change scores
		// after the context is built.
		saveGame = description->createSaveGame();
		Ref<Settings> settings = new Settings();
		// 25 differs from the fallback of 10, so a test can tell that the setting was read.
		settings->setProperty<PropertyFloat>(L"Audio.Surround/MaxDistance", 25.0f);
		environment = new palisar::Environment(settings, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
		gameEnvironment = new GameEnvironment(description, new DynamicGameData(saveGame, description), session);
		context = new GameContext(environment, gameEnvironment, nullptr, nullptr, nullptr, nullptr, Guid(), {});
	}

	void TearDown() override
	{
		// The context is destroyed while the environments and the session it was built on are
		// still held here. The session reference is dropped before the base class tears down its
		// part.
		context->destroy();
		context = nullptr;
		gameEnvironment = nullptr;
		session = nullptr;
		OnlineTest::TearDown();
	}

	Ref<online::ISession> session;
	Ref<StaticGameInfo> description;
	Ref<SaveGameData> saveGame;
	Ref<palisar::Environment> environment;
	Ref<GameEnvironment> gameEnvironment;
	Ref<GameContext> context;
};

}

TEST_F(ContextSessionTest, AchievementsAreReportedAsTheSessionAnswers)
{
	korvane::test::LogCapture info(log::info);
	korvane::test::LogCapture errors(log::error);
	context->rewardAchievement(L"ACHIEVEMENT_REPLAY");
	context->withdrawAchievement(L"ACHIEVEMENT_REPLAY");
	context->rewardAchievement(L"ACHIEVEMENT_NOWHERE");
	context->withdrawAchievement(L"ACHIEVEMENT_NOWHERE");
	// The info lines are compared as a whole list, so an extra or repeated success message fails
	// the test as well as a missing one.
	EXPECT_EQ((std::vector<std::wstring>{ L"Achievement \"ACHIEVEMENT_REPLAY\" awarded successfully", L"Achievement \"ACHIEVEMENT_REPLAY\" withdrawn successfully" }),
		info.lines());
	// The session may say why on its own line; the context's own lines close each refusal.
	auto has = [&](const std::wstring& line) {
		const std::vector<std::wstring> lines = errors.lines();
		return std::find(lines.begin(), lines.end(), line) != lines.end();
	};
	EXPECT_TRUE(has(L"Unable to reward achievement \"ACHIEVEMENT_NOWHERE\"; no achievement or session"));
	EXPECT_TRUE(has(L"Unable to withdraw achievement \"ACHIEVEMENT_NOWHERE\"; no achievement or session"));
	// The known achievement must not have been refused so far. The same line is expected further
	// down, which works because the capture keeps collecting.
	EXPECT_FALSE(has(L"Unable to reward achievement \"ACHIEVEMENT_REPLAY\"; no achievement or session"));

	// Without a session every change is refused.
	Ref<GameContext> alone = new GameContext(environment, new GameEnvironment(description, new DynamicGameData(saveGame, description), nullptr), nullptr, nullptr, nullptr, nullptr, Guid(), {});
	// This context shares the environment and save data but has a null session, so even an
	// achievement that exists is refused.
	alone->rewardAchievement(L"ACHIEVEMENT_REPLAY");
	EXPECT_TRUE(has(L"Unable to reward achievement \"ACHIEVEMENT_REPLAY\"; no achievement or session"));
	alone->destroy();
}

// Names a script hands on to the online session are bounded, and whatever the natives log while a
// script runs goes through the script's capped log.
TEST_F(ContextSessionTest, LongNamesAndWrongArgumentsFromScriptsWriteLittle)
{
	Ref<script::ScriptManagerLua> scriptManager = new script::ScriptManagerLua();
	registerGameContextClass(scriptManager);
	Ref<script::IScriptContext> script = scriptManager->createContext();
	// The names of four million characters lie far beyond the limit of 256, while longestName
	// stands exactly on it. The mistyped loop passes the context where an entity is expected: at
	// about 96 bytes a message, 400000 uncapped messages would come to some 38 million bytes.
	ASSERT_TRUE(script->executeScript(LR"(
function names(context)
	local name = string.rep("a", 4000000)
	context:rewardAchievement(name)
	context:withdrawAchievement(name)
end
function longestName(context)
	context:rewardAchievement(string.rep("b", 256))
end
function mistyped(context)
	for i = 1, 400000 do context:getMinDistanceToActivePlayers(context) end
end
)", false, nullptr));
	const script::Any argument(context.ptr());
	std::vector<std::wstring> lines;
	{
		korvane::test::LogCapture info(log::info);
		korvane::test::LogCapture warnings(log::warning);
		korvane::test::LogCapture errors(log::error);
		script->executeFunction(L"names", 1, &argument);
		script->executeFunction(L"longestName", 1, &argument);
		script->executeFunction(L"mistyped", 1, &argument);
		// The script context is let go while the captures still listen, so whatever is logged on
		// its way out is collected too.
		script = nullptr;
		// The lines are gathered level by level and not in the order they were logged, so the
		// checks below search the list and compare no positions.
		for (const korvane::test::LogCapture* capture : { &info, &warnings, &errors })
		{
			const std::vector<std::wstring> captured = capture->lines();
			lines.insert(lines.end(), captured.begin(), captured.end());
		}
	}
	size_t bytes = 0;
	// Each line counts its UTF-8 bytes and 2 more, so many short lines weigh in as well. The bound
	// is 2097152 bytes, which a single uncut name of four million characters would already exceed.
	for (const std::wstring& line : lines)
		bytes += core::utf16ToUtf8(line).size() + 2;
	EXPECT_LT(bytes, size_t(2) << 20);

	const auto has = [&](const std::wstring& start) {
		// A match has to stand at the start of a line. The end is left open, so the text after
		// "dropped; " need not be known here.
		return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) { return line.find(start) == 0; });
	};
	// The refusal quotes just the first 64 characters of the name, which keeps the message itself
	// short.
	EXPECT_TRUE(has(L"Script achievement \"" + std::wstring(64, L'a') + L"...\" refused; names have at most 256 characters"));
	// Refused before the session saw them; a name of 256 characters still reaches it.
	EXPECT_FALSE(has(L"Unable to reward achievement \"aaaa"));
	EXPECT_FALSE(has(L"Unable to withdraw achievement \"aaaa"));
	EXPECT_TRUE(has(L"Unable to reward achievement \"" + std::wstring(256, L'b') + L"\"; no achievement or session"));
	EXPECT_TRUE(has(L"Script argument passed as nil; object of type \"game.GameContext\" is not a \"korvane.world.Entity\""));
	EXPECT_TRUE(has(L"Script log lines dropped; "));
}

TEST_F(ContextSessionTest, SwitchesScoresAndThemes)
{
	EXPECT_EQ(25.0f, context->getSurroundMaxDistance());
	// Without an environment there are no settings to ask, and the distance falls back to 10.
	EXPECT_EQ(10.0f, GameContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Guid(), {}).getSurroundMaxDistance());

	// The level's saved score by its number over all groups; a level outside the description scores 0.
	saveGame->m_score = { 10, 20, 30, 40, 50 };
	// Level 1 of group 1 follows the two levels of group 0, so its number is 2 + 1 = 3 and its
	// score is the fourth entry, 40.
	context->setLevelGuid(levelGuid(1, 1));
	EXPECT_EQ(40, context->getCurrentLevelHighScore());
	EXPECT_EQ(0, context->getCurrentThemeIndex());
	// With two scores left, number 3 lies past the end of the list and has to read as 0 instead of
	// reaching outside it.
	saveGame->m_score.resize(2);
	EXPECT_EQ(0, context->getCurrentLevelHighScore());
	context->setLevelGuid(levelGuid(0, 0));
	EXPECT_EQ(10, context->getCurrentLevelHighScore());
	// The theme index is one less than the group's index: 0 for group 1 above and -1 for group 0
	// here. Code that indexes by it has to expect the -1.
	EXPECT_EQ(-1, context->getCurrentThemeIndex());
	context->setLevelGuid(Guid(L"{71111111-2222-3333-4444-555555555555}"));
	EXPECT_EQ(0, context->getCurrentLevelHighScore());

	context->freeze(2.5f, L"LevelComplete");
	EXPECT_EQ(2.5f, context->getPendingEventDelay());
	EXPECT_EQ(L"LevelComplete", context->getPendingEventName());

	Ref<PlayerCamera> camera = new PlayerCamera(Transform::identity(), 0.0f, 0.0f, 3.0f, 6.0f);
	context->setPlayerCamera(camera);
	EXPECT_EQ(camera, context->getPlayerCamera());

	// No ghost in the list: a new ghost changes nothing.
	context->createNewGhost();
	EXPECT_EQ(0, context->getActiveGhosts());
	EXPECT_FALSE(context->getMovementRecording());
	EXPECT_EQ(0.0f, context->getMinDistanceToActivePlayers(nullptr));

	// Destroying lets go of the camera, and the getter still answers afterwards with null.
	// TearDown destroys the same context once more, so a second call has to be harmless.
	context->destroy();
	EXPECT_FALSE(context->getPlayerCamera());
}

TEST(GameContextScriptTest, ScriptsSetTheSwitches)
{
	Ref<script::ScriptManagerLua> scriptManager = new script::ScriptManagerLua();
	registerGameContextClass(scriptManager);
	Ref<GameContext> context = new GameContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Guid(), {});
	Ref<script::IScriptContext> script = scriptManager->createContext();
	// Since the context below has no parts at all, these calls also show that the natives cope
	// with that. The last line of the function folds three checks into one boolean: no player, no
	// camera, and a distance of 0 for a nil entity.
	ASSERT_TRUE(script->executeScript(LR"(
function run(context)
	context:setLockedMode2_5D()
	context:freeze(1.5, "DeathRestart")
	context:setEnablePlayerInput(false)
	context:setGlobalTempVolume(0.5, 2.0, 0.25)
	context:writeLn("from the level")
	context:addToSoundGroup("Hum", 1.0, nil)
	context:removeFromSoundGroup("Hum", nil)
	return context:getPlayerEntity() == nil and context:getPlayerCamera() == nil and context:getMinDistanceToActivePlayers(nil) == 0
end
)", false, nullptr));
	korvane::test::LogCapture info(log::info);
	const script::Any argument(context.ptr());
	const script::Any result = script->executeFunction(L"run", 1, &argument);
	EXPECT_TRUE(result.getBoolean());
	EXPECT_EQ(1, context->getCameraLockMode());
	EXPECT_EQ(L"DeathRestart", context->getPendingEventName());
	EXPECT_EQ(1.5f, context->getPendingEventDelay());
	EXPECT_FALSE(context->getEnablePlayerInput());
	EXPECT_EQ(0.5f, context->getTemporaryVolumeFactor());
	EXPECT_EQ(2.0f, context->getTemporaryVolumeTime());
	EXPECT_EQ(0.25f, context->getTemporaryVolumeFadeTime());
	EXPECT_EQ(std::vector<std::wstring>{ L"from the level" }, info.lines());
	// Adding nil to a group and removing it again leaves no group behind, not even an empty one.
	EXPECT_EQ(0u, context->getSoundGroups().size());
	context->destroy();
}

TEST(GameContextScriptTest, ParametersStopAtTheEndsOfTheRangeAndNativesWorkInCoroutines)
{
	Ref<script::ScriptManagerLua> scriptManager = new script::ScriptManagerLua();
	registerGameContextClass(scriptManager);
	Ref<Parameters> parameters = new Parameters();
	Ref<GameContext> context = new GameContext(nullptr, nullptr, parameters, nullptr, nullptr, nullptr, Guid(), {});
	Ref<script::IScriptContext> script = scriptManager->createContext();
	ASSERT_TRUE(script->executeScript(LR"(
function run(context)
	context:addParameter("up", 2000000000)
	context:addParameter("up", 2000000000)
	context:addParameter("down", -2000000000)
	context:addParameter("down", -2000000000)
	context:setParameter("huge", 1e30)
	context:addParameter("huge", 1e30)
	local co = coroutine.wrap(function()
		context:addParameter("inside", 2)
		coroutine.yield()
		context:addParameter("inside", 3)
		context:writeLn("from a coroutine")
	end)
	co()
	co()
end
)", false, nullptr));
	korvane::test::LogCapture info(log::info);
	korvane::test::LogCapture errors(log::error);
	const script::Any argument(context.ptr());
	script->executeFunction(L"run", 1, &argument);
	// 2000000000 twice makes 4000000000, beyond the largest 32-bit value of 2147483647, so the sum
	// stops there instead of wrapping to a negative number. The negative sum stops at the lowest
	// value in the same way.
	EXPECT_EQ(std::numeric_limits<int32_t>::max(), parameters->get(L"up"));
	EXPECT_EQ(std::numeric_limits<int32_t>::min(), parameters->get(L"down"));
	// 1e30 fits no 32-bit integer either, and converting such a value directly is undefined in
	// C++, so it has to be limited first.
	EXPECT_EQ(std::numeric_limits<int32_t>::max(), parameters->get(L"huge"));
	// The first resume adds 2 and yields, the second adds 3. The context captured by the coroutine
	// still works after the yield.
	EXPECT_EQ(5, parameters->get(L"inside"));
	EXPECT_EQ(std::vector<std::wstring>{ L"from a coroutine" }, info.lines());
	EXPECT_TRUE(errors.lines().empty());
	context->destroy();
}

// Parameters live outside the scripts' memory limit: a script cannot grow them without bound.
TEST(GameContextScriptTest, ScriptParameterNamesAreBounded)
{
	Ref<script::ScriptManagerLua> scriptManager = new script::ScriptManagerLua();
	registerGameContextClass(scriptManager);
	Ref<Parameters> parameters = new Parameters();
	Ref<GameContext> context = new GameContext(nullptr, nullptr, parameters, nullptr, nullptr, nullptr, Guid(), {});
	Ref<script::IScriptContext> script = scriptManager->createContext();
	ASSERT_TRUE(script->executeScript(LR"(
function long(context)
	local name = string.rep("n", 1000000)
	for i = 1, 2 do context:setParameter(name .. i, i) context:addParameter(name .. i, i) end
end
function many(context)
	for i = 1, 3000 do context:setParameter("P" .. i, i) end
	context:addParameter("P1", 5)
	context:addParameter("later", 1)
end
)", false, nullptr));
	korvane::test::LogCapture warnings(log::warning);
	const script::Any argument(context.ptr());
	script->executeFunction(L"long", 1, &argument);
	// Names that are too long are refused, not cut to fit, and by both setParameter and
	// addParameter.
	EXPECT_TRUE(parameters->getValues().empty());
	script->executeFunction(L"many", 1, &argument);
	EXPECT_EQ(1024u, parameters->getValues().size());
	// P1 was set to 1 and then grew by 5 although the table was full by that time: the limit stops
	// new names, not changes to names already kept.
	EXPECT_EQ(6, parameters->get(L"P1"));
	EXPECT_EQ(1024, parameters->get(L"P1024"));
	// An unknown name reads as 0. Had P1025 been stored, it would read 1025.
	EXPECT_EQ(0, parameters->get(L"P1025"));
	EXPECT_EQ(0, parameters->get(L"later"));
	const std::vector<std::wstring> lines = warnings.lines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(0u, lines[0].find(L"Script parameter \"nnnn")) << lines[0];
	EXPECT_NE(std::wstring::npos, lines[0].find(L"refused; names have at most 256 characters and 1024 are kept")) << lines[0];
	context->destroy();
}

// A script keeps the movement state the ball handed it after createPlayer has replaced the
// ball's controller: the state is shared, so it stays valid (an address sanitizer run checks it).
TEST(GameContextScriptTest, AMovementStateHandedToScriptsOutlivesItsController)
{
	Ref<MoveControllerPhysics> controller = new MoveControllerPhysics(new InputState(), new MovementStateStorage());
	// The Ref takes its own share of the state that the controller hands out by reference.
	Ref<MovementState> held = &controller->getMovementState();
	held->setAutoMove(true);
	// After these two lines the controller is gone as far as this test holds it, and the reads and
	// writes below work on the state through the remaining Ref alone.
	controller->destroy();
	controller = nullptr;
	EXPECT_TRUE(held->m_autoMove);
	held->setAutoMove(false);
	EXPECT_FALSE(held->m_autoMove);
}

}
