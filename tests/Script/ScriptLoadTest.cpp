#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/Log.h"
#include "Resource/ResourceRef.h"
#include "Script/IScriptContext.h"
#include "Script/Script.h"
#include "Script/ScriptContextFactory.h"
#include "Script/ScriptLog.h"
#include "Script/ScriptStopScope.h"
#include "ScriptTestClasses.h"

namespace
{

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;
using korvane::test::withinBound;

//! Compares two strings of 8 MB for ever: a time limit ends it, never its instructions.
const wchar_t* const ComparingForEver =
	L"local a = string.rep('a', 8e6) .. 'b'\n"
	L"local b = string.rep('a', 8e6) .. 'c'\n"
	L"function eventInit() end\n"
	L"while true do local x = a < b end\n";

/*! Processor seconds of the loads that share their script time: well below a top level's own limit,
 * so that this time, not that limit, ends the first that loops.
 */
constexpr double LoadTime = 0.5;

//! Stored scripts bound through the context factory, as a level's loader binds its entities'.
class ScriptLoadTest : public ::testing::Test
{
protected:
	korvane::test::TestDatabase database;
	Ref<ScriptManagerLua> manager = makeManager();

	void SetUp() override
	{
		// The output all contexts share is capped a second at a time: the tests before may have used it up.
		ScriptLog::resetSharedRate();
		ASSERT_TRUE(database.valid());
		database.resourceManager->addFactory(new ScriptContextFactory(database.database, manager));
	}

	Ref<IScriptContext> bind(const Guid& guid)
	{
		resource::ResourceRef<IScriptContext> reference(guid);
		EXPECT_TRUE(database.resourceManager->bind(reference));
		return reference.get();
	}

	Guid storeScript(const std::wstring& path, const std::wstring& text)
	{
		return database.store(path, new Script(text));
	}
};

size_t linesStartingWith(const std::vector<std::wstring>& lines, const std::wstring& start)
{
	return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) { return line.rfind(start, 0) == 0; }));
}

size_t linesEqualTo(const std::vector<std::wstring>& lines, const std::wstring& expected)
{
	return size_t(std::count(lines.begin(), lines.end(), expected));
}

// A level's copies of a script whose top level its limits stop would each stop the same way: the
// first runs, the others are refused as failed, with one line; the level's other scripts are made as
// before, and the next load of the level tries the script once more.
TEST_F(ScriptLoadTest, ATopLevelStoppedByItsLimitsRunsOnceForAllItsCopiesInALoad)
{
	const Guid endless = storeScript(L"Scripts/Endless", L"function eventInit() end\nwhile true do end");
	const Guid fine = storeScript(L"Scripts/Fine", L"function eventInit() end");
	const Ref<ScriptStopScope> level = new ScriptStopScope();
	for (int32_t load = 0; load < 2; ++load)
	{
		LogCapture errors;
		{
			const ScriptContextFactory::Load entered(level);
			for (int32_t copy = 0; copy < 5; ++copy)
			{
				EXPECT_FALSE(bind(endless)) << "copy " << copy;
				Ref<IScriptContext> context = bind(fine);
				ASSERT_TRUE(context);
				EXPECT_TRUE(context->haveFunction(L"eventInit"));
			}
		}
		const std::vector<std::wstring> lines = errors.lines();
		EXPECT_EQ(1u, linesStartingWith(lines, L"Run script failed; ")) << "load " << load;
		EXPECT_EQ(1u, linesEqualTo(lines, L"Unable to create script context; execute script failed"));
		EXPECT_EQ(1u, linesEqualTo(lines,
			L"Unable to create script context; its top level was stopped by its limits earlier in this load, and its other copies are not run (script \"Scripts/Endless\")"));
	}

	// Outside a load every bind runs the top level, as before.
	LogCapture errors;
	EXPECT_FALSE(bind(endless));
	EXPECT_FALSE(bind(endless));
	EXPECT_EQ(2u, linesStartingWith(errors.lines(), L"Run script failed; "));
}

// A script may make every look-up of a global run its own code: the look-ups of an entity made in a
// load (LoadTime) share the load's script time with the top levels, and once it is spent they run no
// script code and the scripts still to be made are refused.
TEST_F(ScriptLoadTest, LookUpsMadeInALoadShareItsScriptTime)
{
	// Its top level has to end within the load's time, in a sanitizer build too, where making strings
	// of 8 MB took nine tenths of it: strings of a megabyte, whose comparisons still spend the load's
	// time long before their instructions.
	const Guid looking = storeScript(L"Scripts/Looking",
		L"local a = string.rep('a', 1e6) .. 'b'\n"
		L"local b = string.rep('a', 1e6) .. 'c'\n"
		L"setmetatable(_G, { __index = function() while true do local x = a < b end end })\n");
	const Guid fine = storeScript(L"Scripts/Fine", L"function eventInit() end");
	LogCapture errors;
	const double start = threadSeconds();
	{
		const ScriptContextFactory::Load load(nullptr, LoadTime);
		Ref<IScriptContext> context = bind(looking);
		ASSERT_TRUE(context);
		{
			const ScriptContextFactory::LoadTime lookUps;
			for (int32_t i = 0; i < 11; ++i)
				context->haveFunction(L"event" + std::to_wstring(i));
		}
		EXPECT_GE(load.spent(), LoadTime);
		EXPECT_FALSE(bind(fine));
	}
	EXPECT_TRUE(withinBound(threadSeconds() - start, 3.0 * LoadTime));
	EXPECT_EQ(1u, linesEqualTo(errors.lines(),
		L"Unable to create script contexts; the load has spent its 0.5 s of script time, and the scripts still to be made in it are refused"));

	// Outside a load it changes nothing.
	const ScriptContextFactory::LoadTime none;
	EXPECT_TRUE(bind(fine));
}

// A script error is no stop: each copy reports its own, as outside a load.
TEST_F(ScriptLoadTest, ACopyOfAScriptWithASyntaxErrorReportsItAsBefore)
{
	const Guid broken = storeScript(L"Scripts/Broken", L"function event( end");
	LogCapture errors;
	const ScriptContextFactory::Load entered;
	EXPECT_FALSE(bind(broken));
	EXPECT_FALSE(bind(broken));
	EXPECT_EQ(2u, linesStartingWith(errors.lines(), L"LUA syntax error; "));
}

// Different scripts whose top levels loop share the load's script time: the first runs until it is
// spent, and every script still to be made in the load, one that would run included, is refused with
// one line; the next load has time of its own.
TEST_F(ScriptLoadTest, TheTopLevelsOfALoadShareItsScriptTime)
{
	std::vector<Guid> comparing;
	for (int32_t i = 0; i < 6; ++i)
		comparing.push_back(storeScript(L"Scripts/Comparing" + std::to_wstring(i), ComparingForEver));
	const Guid fine = storeScript(L"Scripts/Fine", L"function eventInit() end");

	LogCapture errors;
	LogCapture warnings(log::warning);
	const double start = threadSeconds();
	{
		const ScriptContextFactory::Load load(nullptr, LoadTime);
		for (const Guid& script : comparing)
			EXPECT_FALSE(bind(script));
		EXPECT_FALSE(bind(fine));
		EXPECT_GE(load.spent(), LoadTime);
	}
	// An idle core takes the load's time and a few milliseconds for the strings.
	EXPECT_TRUE(withinBound(threadSeconds() - start, 3.0 * LoadTime));
	const std::vector<std::wstring> lines = errors.lines();
	EXPECT_EQ(1u, linesStartingWith(lines, L"Run script failed; "));
	// The loader's lines speak of the load, never of a frame, whichever limit stopped the script.
	std::vector<std::wstring> said = warnings.lines();
	said.insert(said.end(), lines.begin(), lines.end());
	for (const std::wstring& line : said)
		EXPECT_EQ(std::wstring::npos, line.find(L"frame")) << core::utf16ToUtf8(line);
	EXPECT_EQ(1u, linesEqualTo(lines,
		L"Unable to create script contexts; the load has spent its 0.5 s of script time, and the scripts still to be made in it are refused (script \"Scripts/Comparing0\" took the last of it)"));

	const ScriptContextFactory::Load next(nullptr, LoadTime);
	EXPECT_TRUE(bind(fine));
}

}
