/*
 * Checks which format findDepthStencilFormat picks for the wanted depth and stencil bits, given
 * what an adapter accepts. A fake IDirect3D9 answers the format query from a set, so no graphics
 * device is needed and each result follows from the accepted formats alone. D3DFMT_UNKNOWN is the
 * expected answer where no candidate is accepted.
 */
#include <gtest/gtest.h>

#include <set>
#include "Render/Dx9/TypesDx9.h"

using namespace korvane::render;

namespace
{

// An adapter that accepts exactly the given depth-stencil formats.
class FakeDirect3D : public IDirect3D9
{
public:
	explicit FakeDirect3D(std::set<D3DFORMAT> accepted) : m_accepted(std::move(accepted)) {}

	HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
	// The counts are constant because the fake lives on the stack and must not delete itself on
	// Release.
	ULONG AddRef() override { return 1; }
	ULONG Release() override { return 1; }
	UINT GetAdapterCount() override { return 1; }
	UINT GetAdapterModeCount(UINT, D3DFORMAT) override { return 0; }
	HRESULT EnumAdapterModes(UINT, D3DFORMAT, UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
	HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
	HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT format) override
	{
		// Both conditions must hold: an accepted format is still refused when the query lacks the
		// depth-stencil usage.
		return (usage & D3DUSAGE_DEPTHSTENCIL) && m_accepted.count(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
	}
	HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE, DWORD*) override
	{
		return D3DERR_NOTAVAILABLE;
	}
	HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) override { return D3DERR_INVALIDCALL; }
	HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) override
	{
		return D3DERR_INVALIDCALL;
	}

private:
	std::set<D3DFORMAT> m_accepted;
};

}

TEST(DepthStencilFormatTest, TableRowsAndCandidatesInOrder)
{
	const std::set<D3DFORMAT> all = { D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D24X4S4 };
	struct Case
	{
		uint32_t depth;
		uint32_t stencil;
		std::set<D3DFORMAT> accepted;
		D3DFORMAT expected;
	};
	// Accepting all formats shows the first choice, and smaller sets force the later ones. For
	// 16/1 that is D24S8 first, with D15S1 as fallback although it has only 15 depth bits.
	const Case cases[] = {
		// The defaults (16 depth, 4 stencil) first qualify at row 8: D24S8, else D24X4S4, else nothing.
		{ 16, 4, all, D3DFMT_D24S8 },
		{ 16, 4, { D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1 }, D3DFMT_D24X4S4 },
		{ 16, 4, { D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D32 }, D3DFMT_UNKNOWN },
		{ 15, 0, all, D3DFMT_D16 },
		{ 16, 0, { D3DFMT_D32 }, D3DFMT_D32 },
		// Row 3 ends with D16 although it has fewer than 24 bits.
		{ 24, 0, { D3DFMT_D16 }, D3DFMT_D16 },
		{ 15, 1, all, D3DFMT_D15S1 },
		{ 16, 1, all, D3DFMT_D24S8 },
		{ 16, 1, { D3DFMT_D15S1 }, D3DFMT_D15S1 },
		{ 24, 8, { D3DFMT_D24X4S4 }, D3DFMT_UNKNOWN },
		{ 32, 0, all, D3DFMT_UNKNOWN },
	};
	for (const Case& c : cases)
	{
		// Names the failing case by its bits, such as 16/4.
		SCOPED_TRACE(testing::Message() << c.depth << "/" << c.stencil);
		FakeDirect3D direct3D(c.accepted);
		EXPECT_EQ(findDepthStencilFormat(&direct3D, c.depth, c.stencil, D3DFMT_X8R8G8B8), c.expected);
	}
}
