#pragma once

#include <gtest/gtest.h>
#include "Common/SteamStandInTest.h"
#include "Platform/Steam/SteamApi.h"
#include "Platform/Steam/SteamStandIn.h"

namespace korvane::test
{

//! The stand-in's store, shut down after each test.
class StandInTest : public SteamStandInTest
{
protected:
	//! The disk takes the stores handed over, as one that keeps up would; then the answers run.
	static void settle()
	{
		steam::waitForStores();
		SteamAPI_RunCallbacks();
	}

	void TearDown() override
	{
		SteamAPI_Shutdown();
		SteamStandInTest::TearDown();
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
