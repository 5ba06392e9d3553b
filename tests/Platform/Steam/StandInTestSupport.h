#pragma once

#include <gtest/gtest.h>
#include "Core/FileSystemTestSupport.h"
#include "Platform/Steam/SteamApi.h"
#include "Platform/Steam/SteamStandIn.h"

namespace korvane::test
{

//! The stand-in over an empty store in a temporary folder, with every switch at its default.
class StandInTest : public ::testing::Test
{
protected:
	TempFolder m_folder;

	void SetUp() override
	{
		ASSERT_TRUE(m_folder.valid());
		steam::resetSwitches();
		steam::setStoreFolder(m_folder.native());
	}

	void TearDown() override
	{
		SteamAPI_Shutdown();
		steam::resetSwitches();
		steam::setStoreFolder("");
	}

	template <typename Change>
	void switches(Change change)
	{
		steam::Switches s = steam::getSwitches();
		change(s);
		steam::setSwitches(s);
	}
};

//! Records the answers of one callback number.
template <typename Payload>
class CallbackRecorder
{
public:
	CallbackRecorder() : m_callback(this, &CallbackRecorder::onAnswer) {}

	std::vector<Payload> answers;

private:
	CCallback<CallbackRecorder, Payload> m_callback;

	void onAnswer(Payload* payload) { answers.push_back(*payload); }
};

//! Records the answer of one request.
template <typename Payload>
class CallResultRecorder
{
public:
	void wait(SteamAPICall_t call) { m_result.Set(call, this, &CallResultRecorder::onAnswer); }

	bool active() const { return m_result.IsActive(); }

	std::vector<Payload> answers;
	bool ioFailure = false;

private:
	CCallResult<CallResultRecorder, Payload> m_result;

	void onAnswer(Payload* payload, bool failure)
	{
		answers.push_back(*payload);
		ioFailure = failure;
	}
};

}
