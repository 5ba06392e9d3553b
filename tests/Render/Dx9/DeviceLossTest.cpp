/*
 * Switches the device to lost and back with d3d9::setDeviceLost and checks what the view, the
 * buffers, the target set and the registered resources do about it. SpyResource writes its
 * notifications to the debug log, where they fall between the lines of the system and the view,
 * and linesWith reduces a captured log to one ordered list that can be compared. The resource
 * manager is also tested alone, without a device.
 */
#include "Render/Dx9/RenderFixture.h"

#include <thread>
#include "Common/LogCapture.h"
#include "Render/Dx9/DeviceResource.h"
#include "Render/Dx9/ResourceManagerDx9.h"
#include "Render/Dx9/Win32/RenderTargetWin32.h"

using namespace korvane;
using namespace korvane::render;
using namespace korvane::render::test;
using korvane::test::LogCapture;

namespace
{

// Writes what it is told to the debug log, so that its calls line up with the view's and the
// system's own debug lines.
class SpyResource : public DeviceResource
{
public:
	// The name is kept as a pointer, so it must outlive the spy, as the string literals here do. A
	// lostResult other than 0 plays a resource that fails.
	SpyResource(const wchar_t* name, int32_t lostResult = 0) : m_name(name), m_lostResult(lostResult) {}

	int32_t lostDevice() override
	{
		// Logged before the result is returned, so a failing resource still leaves its line.
		log::debug << m_name << L" lost" << Endl;
		return m_lostResult;
	}

	int32_t resetDevice(IDirect3DDevice9* device) override
	{
		// The suffix makes a missing device visible: "first reset without device" would not equal
		// the expected "first reset".
		log::debug << m_name << L" reset" << (device ? L"" : L" without device") << Endl;
		return 0;
	}

private:
	const wchar_t* m_name;
	int32_t m_lostResult;
};

class DeviceLossTest : public RenderFixture
{
};

// Keeps the lines that contain one of the keys, in log order. A line counts once, for the first
// key in the list that it contains.
std::vector<std::wstring> linesWith(const std::vector<std::wstring>& lines, const std::vector<std::wstring>& keys)
{
	std::vector<std::wstring> found;
	for (const std::wstring& line : lines)
	{
		for (const std::wstring& key : keys)
		{
			if (line.find(key) != std::wstring::npos)
			{
				// Whatever the log puts before the key is cut off, but text after it stays and
				// takes part in the comparison. The view's line is replaced by a fixed text
				// instead.
				found.push_back(key == L"lostDevice" ? L"view lost" : line.substr(line.find(key)));
				break;
			}
		}
	}
	return found;
}

TEST_F(DeviceLossTest, InjectedLossRecoversAndDrawingResumesWithTheSameObjects)
{
	// The set brings its own depth-stencil, which the depth clear in drawFrame needs because begin
	// is told not to use the view's.
	Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8, 0, true);
	Ref<IProgram> program = createProgram(ColorPixelShader, 3);
	Ref<VertexBuffer> dynamicQuad = m_renderSystem->createVertexBuffer(vertexLayout(), 4 * sizeof(Vertex), true);
	Ref<VertexBuffer> staticQuad = createQuad();
	ASSERT_TRUE(set && program && dynamicQuad && staticQuad);
	auto* vertices = static_cast<Vertex*>(dynamicQuad->lock());
	ASSERT_TRUE(vertices);
	writeQuad(vertices, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
	dynamicQuad->unlock();
	EXPECT_TRUE(dynamicQuad->isContentValid());

	SpyResource first(L"first");
	SpyResource second(L"second");
	system()->getResourceManager()->add(&first);
	system()->getResourceManager()->add(&second);

	const auto drawFrame = [&](const Vector4& color) {
		// A failed begin opened nothing, so it is left without a matching end.
		if (!m_view->begin())
			return false;
		EXPECT_TRUE(m_view->begin(set, 0, false));
		const Color4f black = { 0.0f, 0.0f, 0.0f, 1.0f };
		m_view->clear(ClearColor | ClearDepth, &black, 1.0f, 0);
		program->setVectorParameter(getParameterHandle(L"Color"), color);
		m_view->setProgram(program);
		m_view->setVertexBuffer(dynamicQuad);
		m_view->draw(strip());
		m_view->end();
		m_view->end();
		m_view->present();
		return true;
	};

	ASSERT_TRUE(drawFrame(Vector4(0.0f, 0.0f, 1.0f, 1.0f)));
	// The expected bytes are in the order B, G, R, A, so blue comes first.
	expectEveryPixel(readTarget(set), 0xFF, 0x00, 0x00, 0xFF);

	// Present reports the loss; the next begin fails at once.
	d3d9::setDeviceLost(true);
	// This begin still succeeds, since the loss is only noticed at present.
	ASSERT_TRUE(m_view->begin());
	m_view->end();
	m_view->present();
	EXPECT_TRUE(system()->isDeviceLost());
	EXPECT_FALSE(m_view->begin());
	// The failed begin left the device lock free: another thread takes it without waiting.
	bool lockFree = false;
	// Asking from a second thread matters: a lock that its holder may take again would look free
	// from this one.
	std::thread other([&] {
		lockFree = system()->getLock().wait(0);
		if (lockFree)
			system()->getLock().release();
	});
	other.join();
	EXPECT_TRUE(lockFree);

	// The device works again once the switch is off; handleMessages resets it.
	d3d9::setDeviceLost(false);
	LogCapture debug(log::debug);
	ASSERT_TRUE(m_renderSystem->handleMessages());
	EXPECT_FALSE(system()->isDeviceLost());
	const std::vector<std::wstring> order = linesWith(debug.lines(),
		{ L"first lost", L"second lost", L"lostDevice", L"first reset", L"second reset", L"Device reset successful" });
	// All losses come before the first reset, because Direct3D 9 refuses to reset a device while
	// default-pool resources are still alive. Within each walk the spies follow the order in which
	// they were added.
	const std::vector<std::wstring> expected = { L"first lost", L"second lost", L"view lost", L"first reset", L"second reset",
		L"Device reset successful" };
	EXPECT_EQ(order, expected);

	// Default-pool contents are gone: the dynamic buffer and the set say so until refilled.
	EXPECT_FALSE(dynamicQuad->isContentValid());
	// The static buffer keeps its contents, so the frame below needs only the dynamic one
	// refilled.
	EXPECT_TRUE(staticQuad->isContentValid());
	EXPECT_FALSE(set->isContentValid());
	EXPECT_EQ(set->getWidth(), 4);
	ASSERT_TRUE(set->getColorTexture(0));
	// The texture exists again after the reset; only its contents are lost.
	EXPECT_TRUE(checkedCast<RenderTargetWin32>(set->getColorTexture(0).ptr())->getD3dTexture());

	vertices = static_cast<Vertex*>(dynamicQuad->lock());
	ASSERT_TRUE(vertices);
	writeQuad(vertices, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
	dynamicQuad->unlock();
	EXPECT_TRUE(dynamicQuad->isContentValid());
	ASSERT_TRUE(drawFrame(Vector4(0.0f, 1.0f, 0.0f, 1.0f)));
	expectEveryPixel(readTarget(set), 0x00, 0xFF, 0x00, 0xFF);

	// The manager was given the addresses of stack objects, so they are taken out before they go
	// out of scope.
	system()->getResourceManager()->remove(&first);
	system()->getResourceManager()->remove(&second);
}

// A view reset the device refuses says so, leaves the device lost, and a reset with parameters
// that work brings it back without a pass through handleMessages.
TEST_F(DeviceLossTest, RefusedViewResetFailsAndAWorkingResetRecovers)
{
	Ref<RenderTargetSet> set = createTargetSet(4, 4, TfR8G8B8A8);
	Ref<IProgram> program = createProgram(ColorPixelShader, 3);
	Ref<VertexBuffer> quad = createQuad();
	ASSERT_TRUE(set && program && quad);

	RenderViewDefaultDesc wanted = defaultDesc();
	// The size differs from the default 64 by 64, so the size checks below would show if the
	// refused request had been kept.
	wanted.displayMode.width = 96;
	wanted.displayMode.height = 80;
	d3d9::setDeviceLost(true);
	// The loss is switched off again right after this call, so the lost state seen below is what
	// the failed reset left behind.
	EXPECT_FALSE(m_view->reset(wanted));
	d3d9::setDeviceLost(false);
	EXPECT_TRUE(system()->isDeviceLost());
	EXPECT_FALSE(m_view->begin());

	EXPECT_TRUE(m_view->reset(defaultDesc()));
	EXPECT_FALSE(system()->isDeviceLost());
	EXPECT_EQ(m_view->getWidth(), 64);
	EXPECT_EQ(m_view->getHeight(), 64);
	program->setVectorParameter(getParameterHandle(L"Color"), Vector4(1.0f, 0.0f, 0.0f, 1.0f));
	drawFrame(set, program, quad, nullptr, strip());
	expectEveryPixel(readTarget(set), 0x00, 0x00, 0xFF, 0xFF);
}

TEST(ResourceManagerDx9Test, WalksStopAtTheFirstFailure)
{
	Ref<ResourceManagerDx9> manager = new ResourceManagerDx9();
	SpyResource first(L"first");
	SpyResource failing(L"failing", -5);
	SpyResource last(L"last");
	manager->add(&first);
	manager->add(&failing);
	manager->add(&last);
	LogCapture debug(log::debug);
	// The walk returns the failing resource's own result, and the one added after it is not told.
	EXPECT_EQ(manager->lostDevice(), -5);
	const std::vector<std::wstring> expected = { L"first lost", L"failing lost" };
	EXPECT_EQ(linesWith(debug.lines(), { L"first lost", L"failing lost", L"last lost" }), expected);

	// Removing something that is not registered changes nothing.
	SpyResource stranger(L"stranger");
	manager->remove(&stranger);
	EXPECT_EQ(manager->getResourceCount(), 3u);
	manager->remove(&failing);
	EXPECT_EQ(manager->getResourceCount(), 2u);
	EXPECT_EQ(manager->lostDevice(), 0);
	// With the failing spy gone the walk reaches the end and gives 0. The null device is harmless
	// here because the spies only log it.
	EXPECT_EQ(manager->resetDevice(nullptr), 0);
}

}
