/*
 * Lets the tests run the engine's servers on a display whose modes and refusals they control, with
 * stored content small enough to build in place. The render system reports a fixed mode table,
 * hands out a wrapped view whose resets can be made to fail, and notes the sample counts asked of
 * it. Its counters and switches are static, so a test reaches them without holding the instance
 * that a server creates by type name. The content is stored in order of dependence: shader, mesh,
 * then scene, each naming the one before by its returned id. Types have to be registered before a
 * server is created from the settings made here.
 */
#include "Framework/RealServers.h"

#include <fstream>
#include <iterator>

#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyString.h"
#include "Framework/StoredTypes.h"
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshEntityData.h"
#include "Mesh/Static/StaticMeshResource.h"
#include "Platform/D3d9/D3d9.h"
#include "Platform/Steam/SteamStandIn.h"
#include "Platform/Win32/Win32Window.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/Resource/ShaderResource.h"
#include "Scene/SceneResource.h"
#include "Sound/Decoders/WavStreamDecoder.h"
#include "Sound/Resources/StreamSoundResource.h"
#include "TestDataFolder.h"
#include "World/WorldRenderSettings.h"

using namespace korvane;

namespace palisar::test
{
namespace
{

// The order matters: the last entry doubles as the desktop's mode, so a mode appended here would
// change the current one and the screen's aspect ratio.
const render::DisplayMode TestModes[] = { { 640, 480, 60, 32 }, { 800, 600, 60, 32 }, { 1024, 768, 60, 32 } };

//! The device's view, with resets to the refused width failing inside the device.
class RefusingRenderView : public render::IRenderView
{
public:
	explicit RefusingRenderView(render::IRenderView* view) : m_view(view) {}

	// Counts the request before its outcome is known, so refused resets are counted too. Only the
	// width is compared: with refusedWidth at 800, a reset to 800 × 600 fails and one to 1024 ×
	// 768 goes through.
	bool reset(const render::RenderViewDefaultDesc& desc) override
	{
		// The device cannot take the mode: its reset fails while the switch is on.
		TestMachineRenderSystem::resets.fetch_add(1);
		const bool refuse = desc.displayMode.width == TestMachineRenderSystem::refusedWidth.load();
		if (refuse)
			d3d9::setDeviceLost(true);
		// The wrapped view is called even when refusing, so its own handling of a failed reset
		// runs instead of a bare false being returned.
		const bool reset = m_view->reset(desc);
		// The switch belongs to the device layer, not to this view; left on, later device work
		// would meet a lost device as well.
		if (refuse)
			d3d9::setDeviceLost(false);
		return reset;
	}

	// From here on calls pass straight through. That includes resize, which is neither counted nor
	// refused.
	void close() override { m_view->close(); }
	void resize(int32_t width, int32_t height) override { m_view->resize(width, height); }
	int32_t getWidth() const override { return m_view->getWidth(); }
	int32_t getHeight() const override { return m_view->getHeight(); }
	bool isActive() const override { return m_view->isActive(); }
	bool isFullScreen() const override { return m_view->isFullScreen(); }
	void setViewport(const render::Viewport& viewport) override { m_view->setViewport(viewport); }
	render::Viewport getViewport() const override { return m_view->getViewport(); }
	bool begin(render::RenderTargetSet* set, int32_t target, bool keepDepthStencil) override { return m_view->begin(set, target, keepDepthStencil); }
	bool begin() override { return m_view->begin(); }
	void clear(uint32_t mask, const render::Color4f* color, float depth, int32_t stencil) override { m_view->clear(mask, color, depth, stencil); }
	void setVertexBuffer(render::VertexBuffer* buffer) override { m_view->setVertexBuffer(buffer); }
	void setIndexBuffer(render::IndexBuffer* buffer) override { m_view->setIndexBuffer(buffer); }
	void setProgram(render::IProgram* program) override { m_view->setProgram(program); }
	void draw(const render::Primitives& primitives) override { m_view->draw(primitives); }
	void end() override { m_view->end(); }
	void present() override { m_view->present(); }
	void pushMarker(const char* name) override { m_view->pushMarker(name); }
	void popMarker() override { m_view->popMarker(); }

private:
	Ref<render::IRenderView> m_view;
};

// Red, whatever is asked of it (the tint is never set, so it stays 0).
const char* RedPixelShader = R"(
uniform float4 Tint : register(c0);
float4 main() : COLOR0
{
	return float4(1.0, 0.0, 0.0, 1.0) + Tint;
}
)";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, which the caller has to check for.
std::vector<uint8_t> readFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}

// The name has to equal TestMachineRenderSystem::TypeName, which tests put into Render.Type to
// have this class created.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"palisar.test.TestMachineRenderSystem", 0, TestMachineRenderSystem, render::RenderSystemWin32)

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"palisar.test.FailingPhysicsManager", 0, FailingPhysicsManager, physics::PhysicsManagerBullet)

std::atomic<uint32_t> TestMachineRenderSystem::refusedWidth{ 0 };
// Runs on from test to test and is not cleared here, so compare it with a value read beforehand.
std::atomic<int32_t> TestMachineRenderSystem::resets{ 0 };
std::mutex TestMachineRenderSystem::s_lock;
std::vector<int32_t> TestMachineRenderSystem::s_samples;

int32_t TestMachineRenderSystem::getDisplayModeCount() const
{
	return int32_t(std::size(TestModes));
}

render::DisplayMode TestMachineRenderSystem::getDisplayMode(int32_t index) const
{
	// An index outside 0 to 2 gives a default mode instead of reading past the table.
	return index >= 0 && index < getDisplayModeCount() ? TestModes[index] : render::DisplayMode();
}

render::DisplayMode TestMachineRenderSystem::getCurrentDisplayMode() const
{
	return TestModes[std::size(TestModes) - 1];
}

Ref<render::IRenderView> TestMachineRenderSystem::createRenderView(const render::RenderViewDefaultDesc& desc)
{
	Ref<render::IRenderView> view = RenderSystemWin32::createRenderView(desc);
	// A null view stays null; wrapped, a failed creation would look like a success to the caller.
	return view ? new RefusingRenderView(view) : nullptr;
}

Ref<render::RenderTargetSet> TestMachineRenderSystem::createRenderTargetSet(const render::RenderTargetSetCreateDesc& desc)
{
	{
		// The count is noted before the set is made, so a creation that fails is noted too. The
		// inner block releases the lock before the device does its work.
		std::lock_guard<std::mutex> lock(s_lock);
		s_samples.push_back(desc.multiSample);
	}
	return RenderSystemWin32::createRenderTargetSet(desc);
}

std::vector<int32_t> TestMachineRenderSystem::targetSetSamples()
{
	// The list is copied under the lock, so the caller can walk its copy while more sets are being
	// created.
	std::lock_guard<std::mutex> lock(s_lock);
	return s_samples;
}

void TestMachineRenderSystem::clearTargetSetSamples()
{
	std::lock_guard<std::mutex> lock(s_lock);
	s_samples.clear();
}

Ref<Settings> machineSettings(const std::wstring& connectionString, bool renderThread, const std::wstring& renderType)
{
	Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyString>(L"Palisar.Database", connectionString);
	settings->setProperty<PropertyBoolean>(L"Palisar.RenderThread", renderThread);
	settings->setProperty<PropertyString>(L"Render.Type", renderType);
	settings->setProperty<PropertyString>(L"Audio.Type", L"korvane.sound.SoundDriverXAudio2");
	// The driver is named although sound is off, so a test only has to turn this key on.
	settings->setProperty<PropertyBoolean>(L"Audio.Enabled", false);
	settings->setProperty<PropertyString>(L"Online.Type", L"korvane.online.SessionManagerSteam");
	settings->setProperty<PropertyString>(L"Physics.Type", L"korvane.physics.PhysicsManagerBullet");
	settings->setProperty<PropertyString>(L"Script.Type", L"korvane.script.ScriptManagerLua");
	return settings;
}

ApplicationContent::ApplicationContent()
{
	// Without a database the four ids stay unset; check valid() before using them.
	if (!m_database.valid())
		return;

	Ref<render::ProgramResourceDx9> program = new render::ProgramResourceDx9();
	program->vertexShader = render::test::compileShader(mesh::test::PlainVertexShader, "vs_3_0");
	program->pixelShader = render::test::compileShader(RedPixelShader, "ps_3_0");
	program->vertexShaderHash = 0x4101;
	program->pixelShaderHash = 0x4102;
	// Each row gives first register, register count, offset into the scalar data and number of
	// scalars. A matrix takes 4 registers of 4 floats, so the three start at 0, 16 and 32, the
	// offsets that the parameter map must repeat.
	program->vertexScalars.push_back({ 0, 4, 0, 16 });
	program->vertexScalars.push_back({ 4, 4, 16, 16 });
	program->vertexScalars.push_back({ 8, 4, 32, 16 });
	program->scalarParameterMap[L"World"] = 0;
	program->scalarParameterMap[L"View"] = 16;
	program->scalarParameterMap[L"Projection"] = 32;
	// Pixel registers are counted apart from the vertex ones, so Tint sits at c0 while its data
	// follows the matrices at 3 × 16 = 48. Its 4 floats bring the total size to 52.
	program->pixelScalars.push_back({ 0, 1, 48, 4 });
	program->scalarParameterMap[L"Tint"] = 48;
	program->scalarParameterDataSize = 52;
	// With no depth test and no culling, the quad is drawn whatever the depth buffer holds and
	// whichever way it faces.
	program->state.setRenderState(D3DRS_ZENABLE, 0);
	program->state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	Ref<render::ShaderResource> shaderResource = new render::ShaderResource();
	shaderResource->techniques().push_back({ L"Default", 0, { { 0, program } } });
	shader = m_database.store(L"Shaders/Red", shaderResource);

	mesh::test::MeshStreamWriter writer;
	mesh::test::writeQuadMesh(writer, 1.0f, 0.0f, 0.0f, 5.0f);
	Ref<mesh::StaticMeshResource> meshResource = new mesh::StaticMeshResource();
	meshResource->setShader(shader);
	meshResource->getParts()[L"Default"].push_back({ L"Default", 0, true });
	// The geometry goes in as the data stream beside the resource, which itself holds only the
	// shader id and the parts.
	mesh = m_database.store(L"Meshes/Quad", meshResource, &writer.bytes());

	Ref<mesh::MeshEntityData> entityData = new mesh::MeshEntityData();
	entityData->setName(L"Quad");
	entityData->setMesh(mesh);
	Ref<world::WorldRenderSettings> renderSettings = new world::WorldRenderSettings();
	renderSettings->m_depthPassEnabled = false;
	renderSettings->m_shadowsEnabled = false;
	Ref<scene::SceneResource> sceneResource = new scene::SceneResource();
	sceneResource->setWorldRenderSettings(renderSettings);
	sceneResource->setEntityData(entityData);
	scene = m_database.store(L"Scenes/Quad", sceneResource);

	const std::vector<uint8_t> tone = readFile(std::string(KORVANE_TEST_DATA) + "/tone.wav");
	// A plain WAV header takes 44 bytes, so more than that means there are samples. gtest's fatal
	// assertions cannot be used in a constructor, hence EXPECT: a missing file is reported and the
	// set-up goes on.
	EXPECT_GT(tone.size(), 44u);
	sound = m_database.store(L"Sounds/Tone", new sound::StreamSoundResource(&sound::WavStreamDecoder::getClassTypeInfo()), &tone);
}

std::wstring ApplicationContent::connectionString() const
{
	// The file name has to stay the one m_database is made with.
	return L"provider=korvane.db.CompactDatabase;fileName=" + m_database.folder.wide("application.compact");
}

void registerTestTypes()
{
	registerPlatformTypes();
	// Classes created only by name are otherwise not referred to, and the linker could drop their
	// registration.
	forceLinkType(TestMachineRenderSystem::getClassTypeInfo());
	forceLinkType(FailingPhysicsManager::getClassTypeInfo());
	forceLinkType(render::ProgramResourceDx9::getClassTypeInfo());
}

void setStoreFolder(const std::string& folder)
{
	// The qualified name is needed: a plain setStoreFolder would find this function and call
	// itself without end.
	korvane::steam::setStoreFolder(folder);
}

void emptyMessageQueue()
{
	MSG message;
	// PeekMessageW returns nonzero for a quit message too, unlike GetMessageW, so the loop removes
	// it and carries on. Nothing is dispatched.
	while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
		;
}

}
