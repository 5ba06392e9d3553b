/*
 * Runs stored scripts through a context factory and checks what a bind gives back and what is
 * logged when it gives nothing. Most tests store a script's text in a test database, bind its guid
 * through the resource manager, and then call into the context or compare the captured error
 * lines. A failed load shows as a null context together with exact log text, so a reworded message
 * breaks tests here. The record tests need no manager: they write and read the script object
 * itself. The last test follows one stop count through several loads under a shared scope.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Common/TestDatabase.h"
#include "Core/Settings/PropertyGroup.h"
#include "Resource/ResourceRef.h"
#include "Script/IScriptContext.h"
#include "Script/IScriptManager.h"
#include "Script/Script.h"
#include "Script/ScriptContextFactory.h"
#include "Script/ScriptLog.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;

namespace
{

//! A manager that cannot make contexts.
class BrokenManager : public IScriptManager
{
public:
	void registerClass(IScriptClass*) override {}

	Ref<IScriptClass> findScriptClass(const TypeInfo&) const override { return nullptr; }

	Ref<IScriptContext> createContext() override { return nullptr; }
};

// GoogleTest builds this fixture anew for each test, so every test has a database, manager and
// factory of its own, and two tests may store different scripts under one path.
class ScriptResourceTest : public ::testing::Test
{
protected:
	korvane::test::TestDatabase database;
	Ref<ScriptManagerLua> manager = makeManager();
	Ref<ScriptContextFactory> factory;

	void SetUp() override
	{
		// The output all contexts share is capped a second at a time: the tests before may have used it up.
		ScriptLog::resetSharedRate();
		ASSERT_TRUE(database.valid());
		// Kept in a member as well as registered, because some tests question the factory or call
		// its create directly.
		factory = new ScriptContextFactory(database.database, manager);
		database.resourceManager->addFactory(factory);
	}

	Ref<IScriptContext> bind(const Guid& guid)
	{
		resource::ResourceRef<IScriptContext> reference(guid);
		// The bind itself is expected to succeed even for a script that fails to load; the failure
		// shows only as a null reference, which is what callers test.
		EXPECT_TRUE(database.resourceManager->bind(reference));
		return reference.get();
	}

	Guid storeScript(const std::wstring& path, const std::wstring& text)
	{
		Ref<Script> script = new Script(text);
		return database.store(path, script);
	}
};

bool hasLine(const std::vector<std::wstring>& lines, const std::wstring& line)
{
	return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ScriptResourceTest, AStoredScriptLoadsAndRuns)
{
	// Written as code points so that the source file's encoding does not matter. In UTF-8 the
	// first accented letter takes two bytes and the Chinese character three, so a conversion that
	// handles only ASCII would change the greeting.
	const std::wstring greeting = { L'h', wchar_t(0xE9), wchar_t(0x4E2D) };
	const Guid guid = storeScript(L"Scripts/Door", L"greeting = '" + greeting + L"'\nfunction eventInit(self, n) self:knock(n) return 'ready' end\n");
	Ref<IScriptContext> context = bind(guid);
	ASSERT_TRUE(context);
	EXPECT_EQ(greeting, context->getGlobal(L"greeting").getWideString());
	EXPECT_TRUE(context->haveFunction(L"eventInit"));

	Ref<Door> door = new Door();
	const Any argv[] = { Any(int32_t(4)) };
	// The door arrives as self and the 4 as n, so the count read back below shows that the call
	// went from the script into the native object.
	EXPECT_EQ(L"ready", context->executeMethod(door, L"eventInit", 1, argv).getWideString());
	EXPECT_EQ(4, door->getKnocks());
}

TEST_F(ScriptResourceTest, EveryBindMakesAContextOfItsOwn)
{
	const Guid guid = storeScript(L"Scripts/Counter", L"count = 0 function bump() count = count + 1 return count end");
	Ref<IScriptContext> first = bind(guid);
	Ref<IScriptContext> second = bind(guid);
	ASSERT_TRUE(first && second);
	EXPECT_NE(first.ptr(), second.ptr());
	EXPECT_EQ(1, first->executeFunction(L"bump", 0, nullptr).getInteger());
	EXPECT_EQ(2, first->executeFunction(L"bump", 0, nullptr).getInteger());
	// The first context has counted to 2 by now; a 1 here means the second has a count global of
	// its own.
	EXPECT_EQ(1, second->executeFunction(L"bump", 0, nullptr).getInteger());
	first->setGlobal(L"mine", Any(true));
	EXPECT_TRUE(second->getGlobal(L"mine").isVoid());

	// A cached product would be handed to both binds, and they would then share their globals.
	EXPECT_FALSE(factory->isCacheable());
	const resource::IResourceFactory::TypeSet types = factory->getResourceTypes();
	EXPECT_EQ(1u, types.size());
	EXPECT_EQ(1u, types.count(&IScriptContext::getClassTypeInfo()));
}

TEST_F(ScriptResourceTest, ASyntaxErrorGivesNoContext)
{
	const Guid guid = storeScript(L"Scripts/Broken", L"function event( end");
	LogCapture errors;
	EXPECT_FALSE(bind(guid));
	const std::vector<std::wstring> lines = errors.lines();
	// An assertion that ends the test, because the first two lines are indexed below.
	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ(0u, lines[0].find(L"LUA syntax error; ")) << lines[0];
	EXPECT_EQ(L"Unable to create script context; execute script failed", lines[1]);
	EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [](const std::wstring& line) { return line.find(L"LUA syntax error; ") == 0; }));
}

TEST_F(ScriptResourceTest, ATopLevelThatDoesNotReturnGivesNoContext)
{
	// What a loader binding a level's script sees: the bind fails, with a line saying why.
	const Guid guid = storeScript(L"Scripts/Endless", L"function eventInit() end\nwhile true do end");
	LogCapture errors;
	EXPECT_FALSE(bind(guid));
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_GE(lines.size(), 2u);
	// The text holds the instruction limit, so changing that limit means changing this line too.
	// Defining eventInit before the loop does not save the script: a top level that is stopped
	// yields no context.
	EXPECT_EQ(L"Run script failed; script stopped after 10000000 instructions (script \"Scripts/Endless\")", lines[0]);
	EXPECT_EQ(L"Unable to create script context; execute script failed", lines[1]);
}

TEST_F(ScriptResourceTest, AMissingInstanceOrAnotherObjectIsNoSuchInstance)
{
	Guid missing;
	ASSERT_TRUE(missing.create());
	// This guid does exist in the database but names an object that is not a script; it must give
	// the same line as a guid that names nothing.
	const Guid settings = database.store(L"Other/Settings", Ref<PropertyGroup>(new PropertyGroup()));
	for (const Guid& guid : { missing, settings })
	{
		LogCapture errors;
		EXPECT_FALSE(bind(guid));
		EXPECT_TRUE(hasLine(errors.lines(), L"Unable to create script context; no such instance"));
	}
}

TEST_F(ScriptResourceTest, AnEmptyGuidIsNoScriptAndNoFailure)
{
	LogCapture errors;
	EXPECT_FALSE(bind(Guid()));
	// Called directly as well, so that the result does not depend on what the resource manager
	// does with an empty guid.
	EXPECT_EQ(nullptr, factory->create(database.resourceManager, IScriptContext::getClassTypeInfo(), Guid()).ptr());
	const uint8_t zero[Guid::Size] = {};
	EXPECT_EQ(nullptr, factory->create(database.resourceManager, IScriptContext::getClassTypeInfo(), Guid(zero)).ptr());
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(ScriptResourceTest, AManagerWithoutContextsIsReported)
{
	const Guid guid = storeScript(L"Scripts/Fine", L"x = 1");
	// Not registered with the resource manager, which already has the working factory. The script
	// is valid, so the manager's null context is what makes create fail.
	Ref<ScriptContextFactory> broken = new ScriptContextFactory(database.database, new BrokenManager());
	LogCapture errors;
	EXPECT_EQ(nullptr, broken->create(database.resourceManager, IScriptContext::getClassTypeInfo(), guid).ptr());
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_EQ(L"Unable to create script context; create context failed", errors.lines()[0]);
}

TEST(ScriptRecordTest, WritesAndReadsTextAndDependencies)
{
	Guid first, second;
	ASSERT_TRUE(first.create() && second.create());
	const std::wstring text = { L'x', L' ', L'=', L' ', L'\'', wchar_t(0xE9), L'\'', L'\n', L'y', L'=', L'2' };
	Ref<Script> script = new Script(text, { first, second });
	// Both formats must keep the accented letter, the quotes and the line break, and the order of
	// the dependencies.
	for (bool xml : { false, true })
	{
		Ref<Script> read = korvane::test::roundTrip<Script>(script, xml);
		ASSERT_TRUE(read) << xml;
		EXPECT_EQ(text, read->getText());
		ASSERT_EQ(2u, read->getDependencies().size());
		EXPECT_EQ(first, read->getDependencies()[0]);
		EXPECT_EQ(second, read->getDependencies()[1]);
	}
}

TEST(ScriptRecordTest, VersionZeroDataHasNoDependencies)
{
	// Version 0 is written without a version attribute and had only the text.
	Ref<Script> read = korvane::test::readXml<Script>(
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.script.Script\">\n"
		"\t<text>x = 1</text>\n"
		"</object>\n");
	ASSERT_TRUE(read);
	EXPECT_EQ(L"x = 1", read->getText());
	EXPECT_TRUE(read->getDependencies().empty());
}

TEST_F(ScriptResourceTest, TheCopiesOfAScriptShareItsStopsOverEveryLoadOfItsLevel)
{
	// Two entities of a level run the script; each call of "event" is stopped by the C stack.
	const Guid guid = storeScript(L"Scripts/Deep", L"local function r() string.gsub('a', 'a', r) end function event() r() end function fine() return 1 end");
	const Ref<ScriptStopScope> level = new ScriptStopScope();
	LogCapture errors;
	// Holds the contexts of all three loads until the end, so copies from an earlier load are
	// still alive when the third stop comes.
	std::vector<Ref<IScriptContext>> lives[3];
	for (size_t life = 0; life < 3; ++life)
	{
		// Entered anew for each load and left at the end of the pass; both binds must happen while
		// it is in force to count towards this level.
		const ScriptStopScope::Entered entered(level);
		lives[life] = { bind(guid), bind(guid) };
		ASSERT_TRUE(lives[life][0] && lives[life][1]);
		// One stop a life, taken by either copy: the third switches both off.
		lives[life][life % 2]->executeFunction(L"event", 0, nullptr);
		// Copy 0 takes the first stop and copy 1 the second. With the count at 1 and then 2, both
		// copies must still answer.
		if (life < 2)
		{
			EXPECT_EQ(1, lives[life][0]->executeFunction(L"fine", 0, nullptr).getInteger());
			EXPECT_EQ(1, lives[life][1]->executeFunction(L"fine", 0, nullptr).getInteger());
		}
	}
	EXPECT_TRUE(lives[2][0]->executeFunction(L"fine", 0, nullptr).isVoid());
	// Copy 0 took the third stop, yet copy 1 is off too. The scope is no longer entered here, so
	// the contexts keep to the one they were made under.
	EXPECT_TRUE(lives[2][1]->executeFunction(L"fine", 0, nullptr).isVoid());
	EXPECT_EQ(L"Script switched off; stopped by its limits 3 times (script \"Scripts/Deep\")", errors.lines().back());
	// Three stops with one line each, plus the line that switches the script off.
	EXPECT_EQ(4u, errors.lines().size());

	// Switched off for the rest of the level: the next load makes every copy off, without running its text.
	{
		const ScriptStopScope::Entered entered(level);
		for (int32_t copy = 0; copy < 2; ++copy)
		{
			Ref<IScriptContext> again = bind(guid);
			ASSERT_TRUE(again);
			// The bind still gives a context, but since the text was not run, the function was
			// never defined.
			EXPECT_FALSE(again->haveFunction(L"fine"));
		}
	}
	EXPECT_EQ(4u, errors.lines().size());

	// Another level counts anew.
	const ScriptStopScope::Entered other(new ScriptStopScope());
	Ref<IScriptContext> fresh = bind(guid);
	fresh->executeFunction(L"event", 0, nullptr);
	EXPECT_EQ(1, fresh->executeFunction(L"fine", 0, nullptr).getInteger());
	// One stop out of three in this scope, so a further copy made under it still runs.
	EXPECT_EQ(1, bind(guid)->executeFunction(L"fine", 0, nullptr).getInteger());
}

}
