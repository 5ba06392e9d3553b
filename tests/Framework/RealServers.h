#pragma once

// What the tests of the real servers share: a machine stand-in with display modes of our choice,
// settings that name this machine's parts, and a compact database with a scene, a sound and a shader.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Common/TestDatabase.h"
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Core/Settings/Settings.h"
#include "Framework/Application.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Render/Dx9/Win32/RenderSystemWin32.h"
#include "Render/IRenderView.h"

namespace palisar::test
{

/*! The render system over this machine's device, on a display that lists the modes 640 × 480,
 * 800 × 600 and 1024 × 768 (the last the desktop's). Its view refuses a reset to a width named by
 * refusedWidth the way a device does that cannot give the mode, and counts its resets; it notes the multisample count
 * of every render target set it is asked for.
 */
class TestMachineRenderSystem : public korvane::render::RenderSystemWin32
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr const wchar_t* TypeName = L"palisar.test.TestMachineRenderSystem";

	int32_t getDisplayModeCount() const override;
	korvane::render::DisplayMode getDisplayMode(int32_t index) const override;
	korvane::render::DisplayMode getCurrentDisplayMode() const override;
	korvane::Ref<korvane::render::IRenderView> createRenderView(const korvane::render::RenderViewDefaultDesc& desc) override;
	korvane::Ref<korvane::render::RenderTargetSet> createRenderTargetSet(const korvane::render::RenderTargetSetCreateDesc& desc) override;

	//! A width that view resets fail for; 0 for none.
	static std::atomic<uint32_t> refusedWidth;

	//! Resets asked of its views so far.
	static std::atomic<int32_t> resets;

	//! The multisample counts of the target sets asked for, in order.
	static std::vector<int32_t> targetSetSamples();
	static void clearTargetSetSamples();

private:
	static std::mutex s_lock;
	static std::vector<int32_t> s_samples;
};

//! A physics manager on this machine's library that cannot set itself up.
class FailingPhysicsManager : public korvane::physics::PhysicsManagerBullet
{
	KORVANE_RTTI_CLASS;

public:
	bool create(float) override { return false; }
};

/*! Settings naming this machine's parts ("korvane.render.RenderSystemWin32" unless another render
 * type is given) and the database; sound off, the render thread as given.
 */
korvane::Ref<korvane::Settings> machineSettings(const std::wstring& connectionString, bool renderThread = false,
	const std::wstring& renderType = L"korvane.render.RenderSystemWin32");

/*! A compact database with the assets of the test application: a scene whose root is one red quad
 * mesh 5 units in front of the camera, drawn by a compiled shader for the "Default" technique, and
 * a 0.4 s tone as a WAV stream.
 */
class ApplicationContent
{
public:
	ApplicationContent();

	//! Closes the database so that the application can open the file itself.
	void close() { m_database.close(); }

	bool valid() const { return m_database.valid(); }

	std::wstring connectionString() const;

	korvane::Guid scene;
	korvane::Guid sound;
	korvane::Guid shader;
	korvane::Guid mesh;

private:
	korvane::test::TestDatabase m_database{ "application.compact" };
};

//! Makes sure the platform classes and the test's own types can be created by name.
void registerTestTypes();

//! Points the online stand-in at that folder for the test; empty for its usual one.
void setStoreFolder(const std::string& folder);

//! Drops the messages waiting on this thread.
void emptyMessageQueue();

/*! What a test of a whole application on this machine's servers sets up: the test types, the
 * content closed for the application to open, a stand-in store of its own and an empty message
 * queue; the application, when the test made one, is destroyed at the end.
 */
template <typename Base = ::testing::Test>
class MachineApplicationTest : public Base
{
protected:
	void SetUp() override
	{
		registerTestTypes();
		ASSERT_TRUE(content.valid());
		content.close();
		setStoreFolder(steamFolder.native());
		// The window of an earlier test posted its quit message to this thread when it was destroyed.
		emptyMessageQueue();
	}

	void TearDown() override
	{
		if (application)
			application->destroy();
		application = nullptr;
		setStoreFolder(std::string());
	}

	ApplicationContent content;
	korvane::test::TempFolder steamFolder;
	korvane::Ref<Application> application;
};

}
