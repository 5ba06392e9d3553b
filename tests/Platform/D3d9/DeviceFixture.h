/*
 * Gives each test a device of its own on a hidden window, and reads rendered pixels back into
 * plain memory. Setup creates the window, then the Direct3D object, then the device, and teardown
 * releases them in reverse. Helpers that return a value report problems as non-fatal failures,
 * because the fatal assertions of Google Test only work in functions returning void. Surfaces that
 * the helpers create or fetch are released before they return, while shaders are handed to the
 * caller to release.
 */
#pragma once

#include "Platform/D3d9/D3dx9.h"
#include "Platform/Win32/Win32Window.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

// A hidden window and a 64 × 64 device on it, with helpers to compile shaders,
// draw and read pixels back in A8R8G8B8 byte order (B, G, R, A).
class DeviceFixture : public testing::Test
{
protected:
	static constexpr UINT Size = 64;

	void SetUp() override
	{
		// The window class belongs to the process and a second registration under the same name
		// fails, so it is done once for all tests. If it fails, the flag stays false and the next
		// setup tries again.
		static bool registered = false;
		if (!registered)
		{
			WNDCLASSEXW windowClass = {};
			windowClass.cbSize = sizeof(windowClass);
			windowClass.lpfnWndProc = DefWindowProcW;
			windowClass.lpszClassName = L"D3d9Test";
			registered = RegisterClassExW(&windowClass) != 0;
		}
		// Without the visible style the window stays hidden. A popup has no frame, so its client
		// area is the full 64 × 64.
		m_window = CreateWindowExW(0, L"D3d9Test", L"test", WS_POPUP, 0, 0, Size, Size, nullptr, nullptr, nullptr, nullptr);
		ASSERT_NE(m_window, nullptr);
		m_direct3D = Direct3DCreate9(D3D_SDK_VERSION);
		ASSERT_NE(m_direct3D, nullptr);
		D3DPRESENT_PARAMETERS p = presentParameters(Size, Size);
		ASSERT_EQ(m_direct3D->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p,
					  &m_device),
			D3D_OK);
	}

	// Also runs when setup stopped at a failed assertion, so each member is checked for null
	// first.
	void TearDown() override
	{
		if (m_device)
		{
			// A count other than zero means that a test still holds a reference to the device.
			EXPECT_EQ(m_device->Release(), 0u);
		}
		if (m_direct3D)
			m_direct3D->Release();
		if (m_window)
			DestroyWindow(m_window);
	}

	D3DPRESENT_PARAMETERS presentParameters(UINT width, UINT height)
	{
		// Zeroing leaves multisampling and the automatic depth surface off; tests that need either
		// ask for it themselves.
		D3DPRESENT_PARAMETERS p = {};
		p.BackBufferWidth = width;
		p.BackBufferHeight = height;
		p.BackBufferFormat = D3DFMT_X8R8G8B8;
		p.BackBufferCount = 1;
		p.SwapEffect = D3DSWAPEFFECT_DISCARD;
		p.hDeviceWindow = m_window;
		p.Windowed = TRUE;
		// Presents without waiting for the vertical blank.
		p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
		return p;
	}

	// Compiles one entry point; fails the test with the compiler's text on error.
	std::vector<BYTE> compile(const std::string& source, const char* entry, const char* profile, ID3DXConstantTable** table = nullptr)
	{
		ID3DXBuffer* code = nullptr;
		ID3DXBuffer* errors = nullptr;
		HRESULT hr = D3DXCompileShader(source.c_str(), UINT(source.size()), nullptr, nullptr, entry, profile, 0, &code, &errors, table);
		// Read before the buffer is released. It can be null, as the compiler has no text to
		// return when there is nothing to report.
		std::string message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
		EXPECT_EQ(hr, D3D_OK) << message;
		if (errors)
			errors->Release();
		std::vector<BYTE> bytes;
		if (code)
		{
			const BYTE* p = static_cast<const BYTE*>(code->GetBufferPointer());
			// The bytecode is copied out, so the result doesn't depend on the compiler's buffer.
			// After a failed compile the result is empty.
			bytes.assign(p, p + code->GetBufferSize());
			code->Release();
		}
		return bytes;
	}

	// The caller owns the returned shader and has to release it.
	IDirect3DVertexShader9* vertexShader(const std::string& source, const char* entry = "main")
	{
		std::vector<BYTE> code = compile(source, entry, "vs_3_0");
		IDirect3DVertexShader9* shader = nullptr;
		EXPECT_EQ(m_device->CreateVertexShader(reinterpret_cast<const DWORD*>(code.data()), &shader), D3D_OK);
		return shader;
	}

	IDirect3DPixelShader9* pixelShader(const std::string& source, const char* entry = "main")
	{
		std::vector<BYTE> code = compile(source, entry, "ps_3_0");
		IDirect3DPixelShader9* shader = nullptr;
		EXPECT_EQ(m_device->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &shader), D3D_OK);
		return shader;
	}

	// Reads a non-multisampled A8R8G8B8 or X8R8G8B8 target into memory, rows packed.
	std::vector<BYTE> readBack(IDirect3DSurface9* target)
	{
		D3DSURFACE_DESC desc;
		EXPECT_EQ(target->GetDesc(&desc), D3D_OK);
		IDirect3DSurface9* memory = nullptr;
		// GetRenderTargetData copies only into a system memory surface of the same size and
		// format, so both are taken from the target's description.
		EXPECT_EQ(m_device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &memory, nullptr), D3D_OK);
		std::vector<BYTE> pixels;
		if (!memory)
			return pixels;
		EXPECT_EQ(m_device->GetRenderTargetData(target, memory), D3D_OK);
		D3DLOCKED_RECT locked;
		EXPECT_EQ(memory->LockRect(&locked, nullptr, 0), D3D_OK);
		for (UINT y = 0; y < desc.Height; ++y)
		{
			// The pitch can be larger than width × 4, so rows are found by pitch but only their
			// visible bytes are kept.
			const BYTE* row = static_cast<const BYTE*>(locked.pBits) + std::size_t(y) * UINT(locked.Pitch);
			pixels.insert(pixels.end(), row, row + desc.Width * 4);
		}
		memory->UnlockRect();
		memory->Release();
		return pixels;
	}

	std::vector<BYTE> readBackBuffer()
	{
		IDirect3DSurface9* backBuffer = nullptr;
		EXPECT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
		std::vector<BYTE> pixels = readBack(backBuffer);
		// GetBackBuffer added a reference; keeping it would make a later device reset fail.
		backBuffer->Release();
		return pixels;
	}

	// Expects packed rows of the given width, with x and y inside the image. For x 15, y 7 and
	// width 16 the offset is (7 × 16 + 15) × 4 = 508, the last pixel of a 16 × 8 image. Targets
	// that aren't 64 wide have to pass their width.
	static std::array<BYTE, 4> pixel(const std::vector<BYTE>& pixels, UINT x, UINT y, UINT width = Size)
	{
		std::size_t at = (std::size_t(y) * width + x) * 4;
		return { pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3] };
	}

	HWND m_window = nullptr;
	IDirect3D9* m_direct3D = nullptr;
	IDirect3DDevice9* m_device = nullptr;
};
