#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Log/DebugOutput.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/ScriptLog.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;

namespace
{

class OutputLimitsTest : public ScriptTestBase
{
};

bool endsWith(const std::wstring& text, std::wstring_view end)
{
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> linesOf(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
	{
		lines.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

const size_t LongestLine = ScriptLog::MaxLineLength + ScriptLog::CutMarker.size();

//! Logs the text whole on every stream, as native code written without the script log in mind does.
void shout(Door*, const std::wstring& text)
{
	log::info << L"Info " << text << Endl;
	log::warning << L"Warning " << text << Endl;
	log::error << L"Error " << text << Endl;
	log::debug << L"Debug " << text << Endl;
}

TEST_F(OutputLimitsTest, PrintedLinesAreCutAndPaidFor)
{
	Ref<IScriptContext> script = context(
		L"function event() for i = 1, 3 do print(string.rep('x', 2000000), 'y') end print('short', 1, nil, true) end\n"
		L"function flood() local s = string.rep('z', 3000000) n = 0 for i = 1, 100 do n = n + 1 print(s) end end\n");
	testing::internal::CaptureStdout();
	script->executeFunction(L"event", 0, nullptr);
	LogCapture errors;
	script->executeFunction(L"flood", 0, nullptr);
	const std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStdout());

	ASSERT_GE(lines.size(), 4u);
	// The start and the end of the line stay.
	// Appended in place: GCC 12 misreads the bounds of a temporary string added to (-Warray-bounds).
	std::string cut(ScriptLog::MaxLineLength - ScriptLog::KeptEnd, 'x');
	cut += " [line cut] ";
	cut.append(ScriptLog::KeptEnd - 2, 'x');
	cut += "\ty";
	for (size_t i = 0; i < 3; ++i)
		EXPECT_EQ(cut, lines[i]);
	EXPECT_EQ("short\t1\tnil\ttrue", lines[3]);
	// Printing text costs what it holds: the flood stops at the budget after a few lines.
	EXPECT_LT(script->getGlobal(L"n").getInteger(), 5);
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_NE(std::wstring::npos, errors.lines()[0].find(L"script stopped after 10000000 instructions")) << errors.lines()[0];
	for (const std::string& line : lines)
		EXPECT_LE(line.size(), LongestLine);
}

TEST_F(OutputLimitsTest, LongErrorsAndLogLinesAreCut)
{
	Ref<IScriptContext> script = context(
		L"function raise() error(string.rep('e', 9000000) .. 'cause') end\n"
		L"function say(door) door:say(string.rep('s', 8000000)) end\n");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	LogCapture errors;
	LogCapture info(log::info);
	script->executeFunction(L"raise", 0, nullptr);
	script->executeFunction(L"say", 1, argv);
	Ref<IScriptContext> broken = manager->createContext();
	EXPECT_FALSE(broken->executeScript(L"x = 'unfinished " + std::wstring(3000000, L'u'), false, nullptr));

	const std::vector<std::wstring> errorLines = errors.lines();
	ASSERT_EQ(2u, errorLines.size());
	EXPECT_EQ(0u, errorLines[0].find(L"LUA PANIC; Unrecoverable error \""));
	EXPECT_TRUE(endsWith(errorLines[0], L"eeeecause\""));
	EXPECT_NE(std::wstring::npos, errorLines[0].find(ScriptLog::CutMarker));
	EXPECT_EQ(LongestLine, errorLines[0].size());
	EXPECT_EQ(0u, errorLines[1].find(L"LUA syntax error; "));
	EXPECT_LE(errorLines[1].size(), LongestLine);
	const std::vector<std::wstring> infoLines = info.lines();
	ASSERT_EQ(1u, infoLines.size());
	EXPECT_EQ(std::wstring(ScriptLog::MaxLineLength - ScriptLog::KeptEnd, L's') + L" [line cut] " + std::wstring(ScriptLog::KeptEnd, L's'), infoLines[0]);
}

TEST_F(OutputLimitsTest, PanicsAndWarningsCountAgainstTheContextsLines)
{
	// A script failing in every call, and one that passes too many arguments in every call.
	Ref<IScriptContext> failing = context(L"function event() error('failed') end");
	Ref<IScriptContext> extra = context(
		L"function event(door) n = 0 for i = 1, 1000 do n = n + door:sum16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17) end return n end");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	LogCapture errors;
	LogCapture warnings(log::warning);
	const CappedSpan failingSpan;
	for (int i = 0; i < 1000; ++i)
		failing->executeFunction(L"event", 0, nullptr);
	const uint64_t mostPanics = failingSpan.mostLetThrough(ScriptLog::LinesPerSecond);
	const CappedSpan extraSpan;
	EXPECT_EQ(136000, extra->executeFunction(L"event", 1, argv).getInteger());
	const uint64_t mostExtraWarnings = extraSpan.mostLetThrough(ScriptLog::LinesPerSecond);
	const size_t panics = errors.lines().size();
	EXPECT_GE(panics, size_t(ScriptLog::LinesPerSecond));
	EXPECT_LE(panics, mostPanics);
	size_t extraWarnings = 0;
	for (const std::wstring& line : warnings.lines())
		extraWarnings += line.find(L"Script call \"sum16\" takes at most 16 arguments; 1 ignored") == 0 ? 1 : 0;
	EXPECT_GE(extraWarnings, size_t(ScriptLog::LinesPerSecond));
	EXPECT_LE(extraWarnings, mostExtraWarnings);

	// What was dropped is reported when the contexts go.
	failing = nullptr;
	extra = nullptr;
	uint64_t dropped = 0;
	for (const std::wstring& line : warnings.lines())
	{
		const std::wstring prefix = L"Script log lines dropped; ";
		if (line.find(prefix) != 0)
			continue;
		const uint64_t count = std::stoull(line.substr(prefix.size()));
		EXPECT_EQ(prefix + std::to_wstring(count) + L" over the script's output limits", line);
		dropped += count;
	}
	EXPECT_EQ(2000u, panics + extraWarnings + dropped);
}

TEST_F(OutputLimitsTest, LongLinesAreCappedByTheirCharacters)
{
	Ref<IScriptContext> script = context(L"function event(door) local s = string.rep('c', 1000) for i = 1, 100 do door:say(s) end end");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	LogCapture info(log::info);
	const CappedSpan span;
	script->executeFunction(L"event", 1, argv);
	const uint64_t mostCharacters = span.mostLetThrough(ScriptLog::CharactersPerSecond);
	size_t characters = 0;
	for (const std::wstring& line : info.lines())
		characters += line.size();
	EXPECT_GE(characters, size_t(ScriptLog::CharactersPerSecond) - 1000);
	EXPECT_LE(characters, mostCharacters);
}

TEST_F(OutputLimitsTest, AllContextsTogetherShareALimit)
{
	std::vector<Ref<IScriptContext>> scripts;
	for (int i = 0; i < 30; ++i)
		scripts.push_back(context(L"function event(door) for i = 1, 50 do door:say('line') end end"));
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	LogCapture info(log::info);
	const CappedSpan span;
	for (IScriptContext* script : scripts)
		script->executeFunction(L"event", 1, argv);
	const uint64_t mostLines = span.mostLetThrough(ScriptLog::SharedLinesPerSecond);
	EXPECT_GE(info.lines().size(), size_t(ScriptLog::SharedLinesPerSecond));
	EXPECT_LE(info.lines().size(), mostLines);
}

TEST_F(OutputLimitsTest, WhatNativeCodeLogsWhileAScriptRunsGoesThroughTheScriptsCap)
{
	Ref<ScriptManagerLua> shouting = makeDoorManagerWith(L"shout", &shout);
	// Long names, and an object of the wrong class for a parameter, which the binder warns about on every call.
	Ref<IScriptContext> script = makeContext(shouting,
		L"function names(door) local s = string.rep('n', 4000000) door:shout(s) door:shout(s) end\n"
		L"function mistyped(door) for i = 1, 400000 do door:fits(door) end end\n");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	std::vector<std::wstring> lines;
	uint64_t mostLines = 0;
	{
		LogCapture info(log::info);
		LogCapture warnings(log::warning);
		LogCapture errors(log::error);
		LogCapture debug(log::debug);
		const CappedSpan span;
		script->executeFunction(L"names", 1, argv);
		script->executeFunction(L"mistyped", 1, argv);
		mostLines = span.mostLetThrough(ScriptLog::LinesPerSecond);
		script = nullptr;
		for (const LogCapture* capture : { &info, &warnings, &errors, &debug })
		{
			const std::vector<std::wstring> captured = capture->lines();
			lines.insert(lines.end(), captured.begin(), captured.end());
		}
	}
	size_t characters = 0;
	size_t mistyped = 0;
	bool dropped = false;
	for (const std::wstring& line : lines)
	{
		EXPECT_LE(line.size(), LongestLine);
		characters += line.size();
		mistyped += line.find(L"Script argument passed as nil; object of type \"test.script.Door\" is not a \"test.script.Key\"") == 0 ? 1 : 0;
		dropped = dropped || line.find(L"Script log lines dropped; ") == 0;
	}
	EXPECT_LT(characters, ScriptLog::OutputLimit + 4096);
	EXPECT_GE(mistyped, 1u);
	EXPECT_LE(mistyped, mostLines);
	EXPECT_TRUE(dropped);
	const auto shouted = [&](const std::wstring& start) {
		return std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) { return line.find(start + L"nnnn") == 0 && line.find(ScriptLog::CutMarker) != std::wstring::npos; });
	};
	// Both calls, unless a slow build reached the time limit in the second.
	for (const wchar_t* stream : { L"Info ", L"Warning ", L"Error ", L"Debug " })
	{
		EXPECT_GE(shouted(stream), 1);
		EXPECT_LE(shouted(stream), 2);
	}
}

//! A debug line, as native code writes one for a missing sound.
void debugLine(Door*)
{
	log::debug << L"Debug line of a native method" << Endl;
}

TEST_F(OutputLimitsTest, DebugLinesThatGoNowhereUseNoCap)
{
	if (core::isDebugOutputEnabled())
		GTEST_SKIP() << "the debugger output is on, and writes the debug lines";
	Ref<ScriptManagerLua> debugging = makeDoorManagerWith(L"debugLine", &debugLine);
	// Far more lines than a second's cap in each call, and over the calls more characters than a
	// life's cap: few enough that a slow build runs each call well inside its time limit.
	Ref<IScriptContext> script = makeContext(debugging, L"function event(door) for i = 1, 10000 do door:debugLine() end door:say('written') end");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	LogCapture info(log::info);
	LogCapture warnings(log::warning);
	for (int i = 0; i < 12; ++i)
		script->executeFunction(L"event", 1, argv);
	script = nullptr;
	EXPECT_EQ(std::vector<std::wstring>(12, L"written"), info.lines());
	EXPECT_TRUE(warnings.lines().empty());
}

TEST_F(OutputLimitsTest, NativeLinesOutsideScriptsAreLeftAlone)
{
	Ref<Door> door = new Door();
	LogCapture info(log::info);
	LogCapture warnings(log::warning);
	LogCapture errors(log::error);
	LogCapture debug(log::debug);
	const std::wstring text(3000, L't');
	for (int i = 0; i < 200; ++i)
		shout(door, text);
	const std::vector<std::wstring> lines = info.lines();
	ASSERT_EQ(200u, lines.size());
	EXPECT_EQ(L"Info " + text, lines.back());
	EXPECT_EQ(200u, errors.lines().size());
}

// What stopped a script and its switch-off are the game's own lines: a script that used up its caps
// cannot hide them.
TEST_F(OutputLimitsTest, WhatStoppedAScriptIsWrittenWhenItsCapsAreUsedUp)
{
	Ref<IScriptContext> script = context(L"function event() for i = 1, 2 * " + std::to_wstring(ScriptLog::LinesPerSecond) + L" do print(i) end while true do end end");
	LogCapture errors;
	testing::internal::CaptureStdout();
	const CappedSpan span;
	for (uint32_t i = 0; i < ScriptContextLua::LimitStopsBeforeSwitchOff; ++i)
		EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
	const uint64_t mostPrinted = span.mostLetThrough(ScriptLog::LinesPerSecond);
	const std::string printed = testing::internal::GetCapturedStdout();
	// Each call's stop came after its lines were over the caps.
	EXPECT_LE(linesOf(printed).size(), mostPrinted);

	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_EQ(ScriptContextLua::LimitStopsBeforeSwitchOff + 1, lines.size());
	for (uint32_t i = 0; i < ScriptContextLua::LimitStopsBeforeSwitchOff; ++i)
	{
		EXPECT_EQ(0u, lines[i].find(L"LUA PANIC; Unrecoverable error \"")) << lines[i];
		EXPECT_NE(std::wstring::npos, lines[i].find(L"script stopped after 10000000 instructions")) << lines[i];
	}
	EXPECT_EQ(L"Script switched off; stopped by its limits 3 times", unnamed(lines.back()));
}

// An error value's __tostring runs under the limits of the call that raised it: what stops it there
// stops the call, and its line says so as any stop's does, after a call that used up the caps too.
TEST_F(OutputLimitsTest, AStopInsideAnErrorValuesTostringIsWrittenWithItsReason)
{
	const struct
	{
		const char* label;
		const wchar_t* tostring;
	} cases[] = {
		{ "a loop", L"function() while true do end end" },
		{ "memory", L"function() local t = {} while true do t[#t + 1] = string.rep('x', 1000000 + #t) end end" },
	};
	// Either limit may come first on a slow build: each is a stop with its reason.
	const auto namesAStop = [](const std::wstring& line) {
		return line.find(L"script stopped after ") != std::wstring::npos || line.find(L"not enough memory; script memory limit of 64 MB reached") != std::wstring::npos;
	};
	for (const auto& c : cases)
	{
		for (const uint32_t printed : { 0u, ScriptLog::LinesPerSecond + 1 })
		{
			SCOPED_TRACE(c.label);
			SCOPED_TRACE(printed);
			Ref<IScriptContext> script = context(L"function event() for i = 1, " + std::to_wstring(printed) + L" do print(i) end "
				L"error(setmetatable({}, { __tostring = " + c.tostring + L" })) end");
			LogCapture errors;
			// The caps go by the second: how many lines pass depends on how fast the build runs.
			testing::internal::CaptureStdout();
			for (uint32_t i = 0; i < ScriptContextLua::LimitStopsBeforeSwitchOff; ++i)
				EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
			testing::internal::GetCapturedStdout();

			const std::vector<std::wstring> lines = errors.lines();
			ASSERT_EQ(ScriptContextLua::LimitStopsBeforeSwitchOff + 1, lines.size());
			for (uint32_t i = 0; i < ScriptContextLua::LimitStopsBeforeSwitchOff; ++i)
			{
				EXPECT_EQ(0u, lines[i].find(L"LUA PANIC; Unrecoverable error \"")) << lines[i];
				EXPECT_TRUE(namesAStop(lines[i])) << lines[i];
			}
			EXPECT_EQ(L"Script switched off; stopped by its limits 3 times", unnamed(lines.back()));
		}
	}
}

}
