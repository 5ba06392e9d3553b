/*
 * Exercises an application from creation through frames to teardown, with test servers that write
 * their calls into a shared journal. A test puts its values into the settings first, then calls
 * createWith, which builds the application if none exists yet and passes it a factory for a
 * scripted first state. Results are read from three places: the journal for the order of calls,
 * log captures for the messages, and the application or its environment for the objects held. A
 * capture has to exist before create runs, or it misses the lines. TearDown destroys any
 * application still set, so a test that wants no destroy call drops its reference itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "Common/LogCapture.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Thread/Thread.h"
#include "Framework/ApplicationFixture.h"
#include "Framework/Environment.h"
#include "Framework/State/IStateManager.h"
#include "Framework/State/StateManager.h"

using namespace korvane;
using namespace palisar;
using palisar::test::ScriptedState;

namespace
{

using Lines = std::vector<std::string>;

// Keeps the order of the remaining lines, so the result can still be compared as a sequence. The
// blank at the end of each prefix is part of the match.
Lines withoutNoise(const Lines& lines)
{
	Lines kept;
	for (const std::string& line : lines)
	{
		// A search that starts at position 0 can only match there, which makes this a prefix test:
		// "render ..." goes, while "destroy render" stays.
		if (line.rfind("view ", 0) != 0 && line.rfind("render ", 0) != 0)
			kept.push_back(line);
	}
	return kept;
}

std::vector<std::wstring> linesOf(const korvane::test::LogCapture& capture)
{
	return capture.lines();
}

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so this gives the tests
// below a name of their own.
class ApplicationTest : public palisar::test::ApplicationFixture
{
};

TEST_F(ApplicationTest, CreatesServersAndFactoriesInOrderAndDestroysInReverse)
{
	// Must come before createWith, which hands the settings to create. The journal is compared
	// unfiltered below, so a line from frames running beside the test would break the match.
	setRenderThread(false);
	Ref<ScriptedState> first;
	ASSERT_TRUE(createWith(first));
	// Three orders meet here. The servers are created in a fixed sequence beginning with online,
	// the resource and entity factories are then collected by server name in alphabetical order,
	// and the first state is made and entered only after all of that.
	EXPECT_EQ((Lines{
		"create online", "create resource", "create render", "create input", "create audio", "create physics",
		"create script", "create world",
		"resource factories audio", "resource factories input", "resource factories physics",
		"resource factories render", "resource factories resource", "resource factories script",
		"resource factories world",
		"entity factories physics", "entity factories world",
		"factory create", "enter A" }), journal->lines());
	// Every server is made from the settings object the application was given.
	for (const Settings* seen : servers->settingsSeen)
		EXPECT_TRUE(seen == nullptr || seen == settings.ptr());
	EXPECT_EQ(servers->worldRenderServer, application->getEnvironment()->getRenderServer());
	EXPECT_EQ(servers->worldResourceServer, application->getEnvironment()->getResourceServer());

	// Starts the journal afresh so that only teardown is compared. The order expected below is the
	// reverse of the servers' names, not of their creation: render was created before physics and
	// is also destroyed before it.
	journal->clear();
	application->destroy();
	// Clearing the reference keeps TearDown from calling destroy a second time.
	application = nullptr;
	// The resource server has nothing to destroy; it goes with the application.
	EXPECT_EQ((Lines{ "leave A", "destroy world", "destroy script", "destroy render", "destroy physics", "destroy online",
		"destroy input", "destroy audio" }), withoutNoise(journal->lines()));
}

TEST_F(ApplicationTest, EnvironmentHoldsTheSettingsDatabaseAndServers)
{
	setRenderThread(false);
	// The steps of createWith are written out here because the test needs the state factory
	// afterwards, to compare the environment it was given with the one the application returns.
	makeApplication();
	const Ref<ScriptedState> first = new ScriptedState(journal, "A");
	const Ref<palisar::test::TestStateFactory> stateFactory = new palisar::test::TestStateFactory(journal, first);
	ASSERT_TRUE(application->create(settings, stateFactory));
	const Ref<IEnvironment> environment = application->getEnvironment();
	ASSERT_TRUE(environment);
	EXPECT_EQ(environment.ptr(), stateFactory->environment);
	EXPECT_EQ(settings.ptr(), environment->getSettings());
	EXPECT_TRUE(environment->getDatabase());
	EXPECT_EQ(servers->sessionManager.ptr(), environment->getOnlineServer()->getSessionManager());
	EXPECT_EQ(servers->physicsManager.ptr(), environment->getPhysicsServer()->getPhysicsManager());
	EXPECT_EQ(servers->renderSystem.ptr(), environment->getRenderServer()->getRenderSystem());
	EXPECT_EQ(servers->inputSystem.ptr(), environment->getInputServer()->getInputSystem());
	EXPECT_TRUE(environment->getAudioServer());
	EXPECT_TRUE(environment->getScriptServer());
	EXPECT_EQ(3, environment->getWorldServer()->getFrameCount());
	EXPECT_TRUE(environment->reconfigure());
	// An environment does not pass as a palisar.IEnvironment in a type test.
	EXPECT_FALSE(checkedCast<IEnvironment>(static_cast<Object*>(environment.ptr())));
	// Casts down to the concrete class and back to the interface. If the object were not a
	// StateManager, the checked cast would give null and the comparison would fail.
	EXPECT_EQ(application->getStateManager().ptr(), static_cast<IStateManager*>(checkedCast<StateManager>(application->getStateManager().ptr())));
}

TEST_F(ApplicationTest, LogLinesOfASuccessfulStartInOrder)
{
	// One capture for each level, all made before create, so that the info lines can be matched
	// exactly while the other two levels are shown to stay empty.
	korvane::test::LogCapture info(log::info);
	korvane::test::LogCapture warnings(log::warning);
	korvane::test::LogCapture errors(log::error);
	Ref<ScriptedState> first;
	ASSERT_TRUE(createWith(first));
	// The test sets neither thread option, so these two lines pin the defaults: render thread on,
	// database thread off.
	EXPECT_TRUE(application->hasRenderThread());
	EXPECT_FALSE(application->hasDatabaseThread());
	EXPECT_EQ((std::vector<std::wstring>{ L"Application started successfully; enter initial state...",
		L"Initial state ready; enter main loop...", L"Render thread started successfully" }), linesOf(info));
	EXPECT_TRUE(warnings.lines().empty());
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_EQ(1, clock->starts);
}

TEST_F(ApplicationTest, FailingServerStopsCreateAndNothingIsDestroyed)
{
	// Built here because createWith would otherwise make servers with default options, and none
	// would fail.
	makeApplication({ "render" });
	Ref<ScriptedState> first;
	EXPECT_FALSE(createWith(first));
	// The failing server still writes its own line, as third in the creation order; the five after
	// it are not attempted and no state is entered.
	EXPECT_EQ((Lines{ "create online", "create resource", "create render" }), journal->lines());
	// The launcher releases a failed application without destroy.
	application = nullptr;
	// An unchanged journal shows that releasing the application destroys none of the servers
	// already made. With the reference gone, TearDown has nothing to destroy either.
	EXPECT_EQ((Lines{ "create online", "create resource", "create render" }), journal->lines());
}

TEST_F(ApplicationTest, CreateFailuresWriteTheirLine)
{
	struct Case
	{
		const char* name;
		std::wstring database;
		bool noState;
		std::wstring line;
	};
	// The first two cases fail at the database, and the message quotes the connection string as
	// given, even when it is empty. The third uses the fixture's working connection string, so
	// that create gets past the database and fails on the state.
	const Case cases[] = {
		{ "database", L"provider=korvane.db.CompactDatabase;fileName=" + database.folder.wide("missing/none.compact"), false,
			L"Application failed; unable to open database \"provider=korvane.db.CompactDatabase;fileName=" + database.folder.wide("missing/none.compact") + L"\"" },
		{ "no database", L"", false, L"Application failed; unable to open database \"\"" },
		{ "no state", connectionString, true, L"Application failed; unable to create initial state" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		settings->setProperty<PropertyString>(L"Palisar.Database", c.database);
		// The thread is off by default, so without this line the check at the end of the loop
		// would pass without testing anything.
		settings->setProperty<PropertyBoolean>(L"Palisar.DatabaseThread", true);
		const Ref<palisar::test::TestServerFactory> factory = new palisar::test::TestServerFactory(journal);
		// A local application rather than the fixture's, so each case starts with a new one and it
		// is released at the end of the pass without a call to destroy.
		Ref<Application> failing = new Application(factory, clock);
		korvane::test::LogCapture errors(log::error);
		const Ref<ScriptedState> first = c.noState ? nullptr : new ScriptedState(journal, "A");
		const Ref<palisar::test::TestStateFactory> stateFactory = new palisar::test::TestStateFactory(journal, first);
		EXPECT_FALSE(failing->create(settings, stateFactory));
		const std::vector<std::wstring> lines = errors.lines();
		// Looks for the one line instead of comparing the whole list, so further error lines from
		// opening the database do not fail the case.
		EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.line));
		// A database-events thread started before the failure does not outlive the application.
		EXPECT_FALSE(failing->hasDatabaseThread());
	}
}

TEST_F(ApplicationTest, NoServerFactoryFailsCreate)
{
	// Set before createWith, which would otherwise make an application with a working server
	// factory.
	application = new Application(nullptr, clock);
	korvane::test::LogCapture errors(log::error);
	Ref<ScriptedState> first;
	EXPECT_FALSE(createWith(first));
	EXPECT_EQ((std::vector<std::wstring>{ L"Application failed; no servers to create" }), errors.lines());
	application = nullptr;
}

TEST_F(ApplicationTest, TargetManagerNeedsHostAndPort)
{
	setRenderThread(false);
	// Only the port is given. Half a setting counts as none: create succeeds, no connection is
	// made and nothing is logged.
	settings->setProperty<PropertyInteger>(L"Palisar.TargetManager/Port", 4711);
	korvane::test::LogCapture errors(log::error);
	korvane::test::LogCapture warnings(log::warning);
	Ref<ScriptedState> first;
	ASSERT_TRUE(createWith(first));
	EXPECT_FALSE(application->getTargetManagerConnection());
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_TRUE(warnings.lines().empty());
}

TEST_F(ApplicationTest, StatesAreReplacedThroughTheStateManager)
{
	setRenderThread(false);
	Ref<ScriptedState> first;
	ASSERT_TRUE(createWith(first));
	const Ref<ScriptedState> second = new ScriptedState(journal, "B");
	const Ref<ScriptedState> third = new ScriptedState(journal, "C");
	int32_t frame = 0;
	// Runs inside the update of state A, so the requests arrive while that state is still the
	// current one.
	first->onUpdate = [&](IStateManager* manager, IUpdateControl&, const IUpdateInfo&) {
		// Two requests in one update: only the last is entered.
		manager->enter(second);
		manager->enter(third);
		return 0;
	};
	// More than one update is needed: the first makes the requests, and the later ones give C the
	// chance to be entered and updated.
	for (frame = 0; frame < 4; ++frame)
		ASSERT_TRUE(application->update());
	const Lines lines = journal->linesStartingWith("enter ");
	EXPECT_EQ((Lines{ "enter A", "enter C" }), lines);
	// Two requests must still leave A only once, and the replaced request for B must leave no
	// trace.
	EXPECT_EQ(1u, journal->count("leave A"));
	EXPECT_EQ(0u, journal->count("enter B"));
	EXPECT_GT(third->updates.load(), 0);
}

TEST_F(ApplicationTest, TypesNamedOnlyByStoredDataAreRegistered)
{
	setRenderThread(false);
	Ref<ScriptedState> first;
	ASSERT_TRUE(createWith(first));
	// Every name that stored data and connection strings use and nothing else in the program refers to.
	const wchar_t* const names[] = { L"korvane.PropertyBoolean", L"korvane.PropertyColor", L"korvane.PropertyFloat",
		L"korvane.PropertyGroup", L"korvane.PropertyInteger", L"korvane.PropertyString", L"korvane.PropertyStringArray",
		L"korvane.db.CompactDatabase", L"korvane.db.LocalDatabase", L"korvane.db.RemoteDatabase",
		L"korvane.animation.Animation", L"korvane.animation.StatePoseControllerData", L"korvane.animation.IKPoseControllerData",
		L"korvane.animation.PathEntityData", L"korvane.animation.RagDollPoseControllerData", L"korvane.animation.AnimatedMeshEntityData",
		L"korvane.mesh.CompositeMeshEntityData", L"korvane.mesh.MeshEntityData", L"korvane.mesh.BlendMeshResource",
		L"korvane.mesh.IndoorMeshResource", L"korvane.mesh.InstanceMeshResource", L"korvane.mesh.SkinnedMeshResource",
		L"korvane.mesh.StaticMeshResource", L"korvane.mesh.StreamMeshResource", L"korvane.sound.StaticSoundResource",
		L"korvane.sound.StreamSoundResource", L"korvane.sound.BankResource", L"korvane.sound.MuteGrain", L"korvane.sound.PlayGrain",
		L"korvane.sound.RandomGrain", L"korvane.sound.RepeatGrain", L"korvane.sound.SequenceGrain", L"korvane.sound.FlacStreamDecoder",
		L"korvane.sound.Mp3StreamDecoder", L"korvane.sound.OggStreamDecoder", L"korvane.sound.WavStreamDecoder",
		L"korvane.spray.DragModifier", L"korvane.spray.GravityModifier", L"korvane.spray.IntegrateModifier",
		L"korvane.spray.PlaneCollisionModifier", L"korvane.spray.SizeModifier", L"korvane.spray.VortexModifier",
		L"korvane.spray.BoxSource", L"korvane.spray.ConeSource", L"korvane.spray.DiscSource", L"korvane.spray.PointSetSource",
		L"korvane.spray.PointSource", L"korvane.spray.QuadSource", L"korvane.spray.SphereSource", L"korvane.spray.SplineSource",
		L"korvane.world.NullEntityData", L"korvane.theater.TheaterControllerData", L"korvane.world.PostProcessDefineTarget",
		L"korvane.world.PostProcessStepBlur", L"korvane.world.PostProcessStepChain", L"korvane.world.PostProcessStepLuminance",
		L"korvane.world.PostProcessStepRepeat", L"korvane.world.PostProcessStepSetTarget", L"korvane.world.PostProcessStepSimple",
		L"korvane.world.PostProcessStepSmProj", L"korvane.world.PostProcessStepSsao", L"korvane.world.PostProcessStepSwapTargets" };
	// Guards the table itself: adding or dropping a name fails here until the number is changed
	// too.
	EXPECT_EQ(62u, std::size(names));
	for (const wchar_t* name : names)
	{
		// A missing type ends the test, since the next step would go through a null pointer. A
		// type that is found but cannot be created is only reported, and the loop goes on to the
		// remaining names.
		const TypeInfo* type = TypeInfo::find(name);
		ASSERT_TRUE(type) << std::string(name, name + std::wcslen(name));
		EXPECT_TRUE(type->createInstance()) << std::string(name, name + std::wcslen(name));
	}
}

TEST_F(ApplicationTest, OnlyACreatedApplicationRunsFrames)
{
	// The world server is the last one created, so create fails here with the other seven already
	// made. Even then update must refuse to run, just as it does before create.
	makeApplication({ "world" });
	EXPECT_FALSE(application->update());
	Ref<ScriptedState> first;
	EXPECT_FALSE(createWith(first));
	EXPECT_FALSE(application->update());
	// The state existed throughout, so a count of zero shows that neither refused update reached
	// it.
	EXPECT_EQ(0, first->updates.load());
}

}
