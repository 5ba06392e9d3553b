#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Common/TestDatabase.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Framework/Application.h"
#include "Framework/TestServers.h"

namespace palisar::test
{

/*! An application over the test servers, a manual clock and a compact database file of its own;
 * the settings name that database.
 */
class ApplicationFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(database.valid());
		database.close();
		connectionString = L"provider=korvane.db.CompactDatabase;fileName=" + database.folder.wide("test.compact");
		settings->setProperty<korvane::PropertyString>(L"Palisar.Database", connectionString);
	}

	void TearDown() override
	{
		if (application)
		{
			application->destroy();
			application = nullptr;
		}
	}

	void makeApplication(TestServerOptions options = {})
	{
		servers = new TestServerFactory(journal, options);
		application = new Application(servers, clock);
	}

	//! Creates the application with a first state of that name; false when create failed.
	bool createWith(korvane::Ref<ScriptedState>& first, const std::string& name = "A")
	{
		first = new ScriptedState(journal, name);
		if (!application)
			makeApplication();
		const korvane::Ref<TestStateFactory> factory = new TestStateFactory(journal, first);
		return application->create(settings, factory);
	}

	void setRenderThread(bool on) { settings->setProperty<korvane::PropertyBoolean>(L"Palisar.RenderThread", on); }

	korvane::test::TestDatabase database;
	std::wstring connectionString;
	korvane::Ref<korvane::Settings> settings = new korvane::Settings();
	korvane::Ref<Journal> journal = new Journal();
	korvane::Ref<ManualClock> clock = new ManualClock();
	korvane::Ref<TestServerFactory> servers;
	korvane::Ref<Application> application;
};

}
