#pragma once

#include <gtest/gtest.h>
#include "Core/FileSystemTestSupport.h"
#include "Platform/Steam/SteamStandIn.h"

// For test binaries that link PlatformSteam.
namespace korvane::test
{

/*! The Steam stand-in over an empty store in a temporary folder, with every switch at its default;
 * the game declares nothing unless a test writes the declaration file (appFile).
 */
class SteamStandInTest : public ::testing::Test
{
protected:
	TempFolder m_folder;

	void SetUp() override
	{
		ASSERT_TRUE(m_folder.valid());
		steam::resetSwitches();
		steam::setStoreFolder(m_folder.native());
		steam::setAppFile(appFile());
	}

	std::string appFile() const { return m_folder.native("steam_app.txt"); }

	void TearDown() override
	{
		steam::resetSwitches();
		steam::setStoreFolder("");
		steam::setAppFile("");
		steam::setGameFolder("");
	}

	//! Changes the stand-in's switches: the function edits a copy of the current ones.
	template <typename Change>
	void switches(Change change)
	{
		steam::Switches s = steam::getSwitches();
		change(s);
		steam::setSwitches(s);
	}
};

}
