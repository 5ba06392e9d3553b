#include "DeviceFixture.h"

#include "Platform/D3d9/SystemCall.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using korvane::d3d9::SystemCall;
using korvane::d3d9::SystemCallKind;

namespace
{

// What the hook saw: each call's kind, and whether the watched counter was odd (inside) then.
struct Seen
{
	static inline std::atomic<std::uint32_t>* counter = nullptr;
	static inline std::vector<std::pair<SystemCallKind, bool>> calls;

	static void hook(SystemCallKind kind) { calls.emplace_back(kind, counter && (counter->load() & 1u) != 0); }
};

class SystemCallTest : public DeviceFixture
{
protected:
	void SetUp() override
	{
		DeviceFixture::SetUp();
		Seen::counter = &m_counter;
		Seen::calls.clear();
		korvane::d3d9::watchSystemCalls(&m_counter);
		korvane::d3d9::setSystemCallHook(&Seen::hook);
	}

	void TearDown() override
	{
		korvane::d3d9::setSystemCallHook(nullptr);
		korvane::d3d9::watchSystemCalls(nullptr);
		Seen::counter = nullptr;
		DeviceFixture::TearDown();
	}

	std::atomic<std::uint32_t> m_counter { 0 };
};

bool saw(SystemCallKind kind)
{
	for (const auto& [called, inside] : Seen::calls)
	{
		if (called == kind && inside)
			return true;
	}
	return false;
}

// Binding and releasing the context, presenting and the GL calls of a draw or a read-back each
// count as a wait on the system while they last, and only then.
TEST_F(SystemCallTest, EveryCallIntoTheDisplayOrTheDriverIsMarkedWhileItLasts)
{
	struct Row
	{
		const char* name;
		std::function<void(IDirect3DDevice9*)> call;
		SystemCallKind kind;
	};
	const std::vector<Row> rows = {
		{ "BeginScene", [](IDirect3DDevice9* device) { device->BeginScene(); }, SystemCallKind::MakeCurrent },
		{ "EndScene", [](IDirect3DDevice9* device) { device->EndScene(); }, SystemCallKind::ReleaseContext },
		{ "Clear", [](IDirect3DDevice9* device) { device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); }, SystemCallKind::Driver },
		{ "Present", [](IDirect3DDevice9* device) { device->Present(nullptr, nullptr, nullptr, nullptr); }, SystemCallKind::Present },
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.name);
		Seen::calls.clear();
		const std::uint32_t before = m_counter.load();
		row.call(m_device);
		EXPECT_TRUE(saw(row.kind));
		const std::uint32_t after = m_counter.load();
		EXPECT_EQ(0u, after & 1u);
		EXPECT_GT(after, before);
	}
}

// Nested marks step the counter once each way; a thread that watches nothing steps no counter.
TEST_F(SystemCallTest, NestedCallsCountAsTheOutermostAndOnlyTheWatchedThreadSteps)
{
	{
		SystemCall outer(SystemCallKind::Present);
		EXPECT_EQ(1u, m_counter.load());
		{
			SystemCall inner(SystemCallKind::MakeCurrent);
			EXPECT_EQ(1u, m_counter.load());
		}
		EXPECT_EQ(1u, m_counter.load());
		EXPECT_TRUE(korvane::d3d9::waitedOnSystem(1u, m_counter.load()));
	}
	EXPECT_EQ(2u, m_counter.load());
	EXPECT_FALSE(korvane::d3d9::waitedOnSystem(2u, m_counter.load()));

	std::thread other([] { SystemCall call; });
	other.join();
	EXPECT_EQ(2u, m_counter.load());
	EXPECT_EQ(3u, Seen::calls.size());
}

}
