/*
 * Checks how devices, textures and interface queries answer valid and invalid requests. The
 * fixture already creates a device, so tests about device creation release it first, clear the
 * pointer and later store a new device in the same member for the teardown to release. Refused
 * calls are checked for their error code and for a null output pointer.
 */
#include "DeviceFixture.h"

namespace
{

class CreationTest : public DeviceFixture
{
protected:
	// The switch is a global setting that outlives a single test. It is turned off here, not at
	// the end of a test, because teardown also runs after a failed assertion has left the test
	// early; otherwise the next fixture could not create its hardware device.
	void TearDown() override
	{
		korvane::d3d9::setHardwareVertexProcessingUnavailable(false);
		DeviceFixture::TearDown();
	}

	// Returns the result unchecked, since several tests expect a failure.
	HRESULT createDevice(DWORD flags, IDirect3DDevice9** device)
	{
		D3DPRESENT_PARAMETERS p = presentParameters(Size, Size);
		return m_direct3D->CreateDevice(0, D3DDEVTYPE_HAL, m_window, flags, &p, device);
	}
};

TEST_F(CreationTest, RefusedHardwareProcessingLeavesTheSoftwareRetry)
{
	m_device->Release();
	// Without this, an assertion failing further down would let the teardown release a device that
	// is already gone.
	m_device = nullptr;
	korvane::d3d9::setHardwareVertexProcessingUnavailable(true);
	EXPECT_TRUE(korvane::d3d9::isHardwareVertexProcessingUnavailableSet());

	// The adapter still claims hardware processing, so a caller asks for it first.
	D3DCAPS9 caps;
	ASSERT_EQ(m_direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
	// The switch affects creation only; the reported capabilities stay as they were.
	EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);

	// A non-null start value, never used as an object, proves that the refused call itself writes
	// null.
	IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
	EXPECT_EQ(createDevice(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &device), D3DERR_NOTAVAILABLE);
	EXPECT_EQ(device, nullptr);
	EXPECT_EQ(createDevice(D3DCREATE_MIXED_VERTEXPROCESSING, &device), D3DERR_NOTAVAILABLE);
	EXPECT_EQ(device, nullptr);

	// The retry with software processing gives a device that draws.
	ASSERT_EQ(createDevice(D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &m_device), D3D_OK);
	ASSERT_NE(m_device, nullptr);
	ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0x10, 0x20, 0x30), 1.0f, 0), D3D_OK);
	// The colour 0xFF102030 read back in B, G, R, A order.
	EXPECT_EQ(pixel(readBackBuffer(), 5, 5), (std::array<BYTE, 4> { 0x30, 0x20, 0x10, 0xFF }));

	// With the switch off, hardware processing is granted again.
	EXPECT_EQ(m_device->Release(), 0u);
	m_device = nullptr;
	korvane::d3d9::setHardwareVertexProcessingUnavailable(false);
	EXPECT_EQ(createDevice(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &m_device), D3D_OK);
	EXPECT_NE(m_device, nullptr);
}

TEST_F(CreationTest, DeviceNeedsExactlyOneWayOfProcessingVertices)
{
	m_device->Release();
	m_device = nullptr;
	// No processing flag at all, only an unrelated flag, and two pairs that contradict each other.
	const DWORD refused[] = {
		0,
		D3DCREATE_MULTITHREADED,
		D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
		D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING,
	};
	for (DWORD flags : refused)
	{
		IDirect3DDevice9* device = nullptr;
		EXPECT_EQ(createDevice(flags, &device), D3DERR_INVALIDCALL) << "flags " << flags;
		EXPECT_EQ(device, nullptr);
	}
	// Kept in the member, so the teardown releases it.
	ASSERT_EQ(createDevice(D3DCREATE_SOFTWARE_VERTEXPROCESSING, &m_device), D3D_OK);
}

TEST_F(CreationTest, TexturesRefuseMoreLevelsThanAFullChain)
{
	// 16 × 8 (× 4) has five levels down to 1 × 1; 0 asks for all of them.
	struct Case
	{
		UINT levels;
		HRESULT result;
		UINT made;
	};
	// The chain is 16 × 8, 8 × 4, 4 × 2, 2 × 1, 1 × 1. The longest side decides its length, so the
	// cube with edge 16 and the 16 × 8 × 4 volume have five levels as well, and 6 is the first
	// count refused.
	const Case cases[] = { { 0, D3D_OK, 5 }, { 1, D3D_OK, 1 }, { 5, D3D_OK, 5 }, { 6, D3DERR_INVALIDCALL, 0 } };
	for (const Case& c : cases)
	{
		IDirect3DTexture9* flat = nullptr;
		EXPECT_EQ(m_device->CreateTexture(16, 8, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &flat, nullptr), c.result) << c.levels;
		IDirect3DCubeTexture9* cube = nullptr;
		EXPECT_EQ(m_device->CreateCubeTexture(16, c.levels, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &cube, nullptr), c.result) << c.levels;
		IDirect3DVolumeTexture9* volume = nullptr;
		EXPECT_EQ(m_device->CreateVolumeTexture(16, 8, 4, c.levels, 0, D3DFMT_L8, D3DPOOL_MANAGED, &volume, nullptr), c.result) << c.levels;
		// The casts allow one loop over three interfaces; a null pointer stays null when cast to
		// its base.
		for (IDirect3DBaseTexture9* t : { static_cast<IDirect3DBaseTexture9*>(flat), static_cast<IDirect3DBaseTexture9*>(cube),
				 static_cast<IDirect3DBaseTexture9*>(volume) })
		{
			if (c.result != D3D_OK)
			{
				EXPECT_EQ(t, nullptr);
				continue;
			}
			ASSERT_NE(t, nullptr);
			EXPECT_EQ(t->GetLevelCount(), c.made);
			t->Release();
		}
	}
}

TEST_F(CreationTest, ObjectsAnswerOnlyIUnknown)
{
	IDirect3DVertexBuffer9* buffer = nullptr;
	ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);

	IUnknown* objects[] = { m_device, buffer };
	for (IUnknown* object : objects)
	{
		void* answer = nullptr;
		ASSERT_EQ(object->QueryInterface(IID_IUnknown, &answer), S_OK);
		EXPECT_EQ(answer, static_cast<void*>(object));
		// The answer holds a reference of its own.
		object->AddRef();
		// One reference from creation, one from the query and one from AddRef make three, so this
		// release returns 2. The same number is expected of the device while the buffer is alive,
		// so the buffer must not add to the device's count.
		EXPECT_EQ(object->Release(), 2u);
		static_cast<IUnknown*>(answer)->Release();

		const IID other = { 0x12345678, 0x1234, 0x1234, { 1, 2, 3, 4, 5, 6, 7, 8 } };
		// Starts non-null, so the check below shows that a refused query clears the pointer.
		answer = object;
		EXPECT_EQ(object->QueryInterface(other, &answer), E_NOINTERFACE);
		EXPECT_EQ(answer, nullptr);
		EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
	}
	buffer->Release();
}

}
