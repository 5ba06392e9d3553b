/*
 * Translates formats, primitive types, colours and sample counts to Direct3D 9 values through
 * tables, switches and small calculations that keep no state. Input without a match yields a
 * default such as D3DFMT_UNKNOWN or a triangle list, not an error. copyTexels also moves texel
 * data, and findDepthStencilFormat asks the adapter about candidates in table order.
 */
#include "Render/Dx9/TypesDx9.h"

#include <cstring>

namespace korvane::render
{
namespace
{

// Indexed by TextureFormat, so the order must follow that enum.
const D3DFORMAT c_formats[] = {
	D3DFMT_UNKNOWN, D3DFMT_L8, D3DFMT_A8R8G8B8, D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F, D3DFMT_G16R16F, D3DFMT_G32R32F,
	D3DFMT_R16F, D3DFMT_R32F, D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5,
};

struct FormatName
{
	D3DFORMAT format;
	const wchar_t* name;
};

const FormatName c_formatNames[] = {
	{ D3DFMT_L8, L"D3DFMT_L8" },
	{ D3DFMT_R16F, L"D3DFMT_R16F" },
	{ D3DFMT_G16R16F, L"D3DFMT_G16R16F" },
	{ D3DFMT_A16B16G16R16F, L"D3DFMT_A16B16G16R16F" },
	{ D3DFMT_R32F, L"D3DFMT_R32F" },
	{ D3DFMT_G32R32F, L"D3DFMT_G32R32F" },
	{ D3DFMT_A8R8G8B8, L"D3DFMT_A8R8G8B8" },
	{ D3DFMT_A32B32G32R32F, L"D3DFMT_A32B32G32R32F" },
	{ D3DFMT_DXT1, L"D3DFMT_DXT1" },
	{ D3DFMT_DXT2, L"D3DFMT_DXT2" },
	{ D3DFMT_DXT3, L"D3DFMT_DXT3" },
	{ D3DFMT_DXT4, L"D3DFMT_DXT4" },
	{ D3DFMT_DXT5, L"D3DFMT_DXT5" },
};

// Unfilled candidates are zero, which equals D3DFMT_UNKNOWN and marks the end of the row.
struct DepthStencilRow
{
	uint32_t depth;
	uint32_t stencil;
	D3DFORMAT candidates[6];
};

// Row 3 ends with D16 although D16 has fewer than 24 depth bits.
const DepthStencilRow c_depthStencilRows[] = {
	{ 15, 0, { D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32 } },
	{ 16, 0, { D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32 } },
	{ 24, 0, { D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D16 } },
	{ 15, 1, { D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4 } },
	{ 16, 1, { D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1 } },
	{ 24, 1, { D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1 } },
	{ 15, 4, { D3DFMT_D24S8, D3DFMT_D24X4S4 } },
	{ 16, 4, { D3DFMT_D24S8, D3DFMT_D24X4S4 } },
	{ 24, 4, { D3DFMT_D24S8, D3DFMT_D24X4S4 } },
	{ 15, 8, { D3DFMT_D24S8 } },
	{ 16, 8, { D3DFMT_D24S8 } },
	{ 24, 8, { D3DFMT_D24S8 } },
};

}

D3DFORMAT getD3dFormat(TextureFormat format)
{
	// The unsigned cast sends negative values past the end too, so one comparison covers both
	// bounds.
	return uint32_t(format) < sizeof(c_formats) / sizeof(c_formats[0]) ? c_formats[format] : D3DFMT_UNKNOWN;
}

// Repeated calls come to an end: D3DFMT_R16F goes to D3DFMT_R32F, D3DFMT_G32R32F,
// D3DFMT_A32B32G32R32F and then D3DFMT_UNKNOWN.
D3DFORMAT getRenderTargetFallback(D3DFORMAT format)
{
	switch (format)
	{
	case D3DFMT_L8: return D3DFMT_A8R8G8B8;
	case D3DFMT_A16B16G16R16F: return D3DFMT_A32B32G32R32F;
	case D3DFMT_G16R16F: return D3DFMT_G32R32F;
	case D3DFMT_G32R32F: return D3DFMT_A32B32G32R32F;
	case D3DFMT_R16F: return D3DFMT_R32F;
	case D3DFMT_R32F: return D3DFMT_G32R32F;
	default: return D3DFMT_UNKNOWN;
	}
}

const wchar_t* getD3dFormatName(D3DFORMAT format)
{
	for (const FormatName& entry : c_formatNames)
	{
		if (entry.format == format)
			return entry.name;
	}
	return L"D3DFMT_???";
}

D3DMULTISAMPLE_TYPE getD3dMultiSample(int32_t multiSample)
{
	return multiSample >= 2 && multiSample <= 16 ? D3DMULTISAMPLE_TYPE(multiSample) : D3DMULTISAMPLE_NONE;
}

uint16_t getColorBits(D3DFORMAT format)
{
	switch (format)
	{
	// Alpha bits count but unused X bits don't: hence 32 here against 24 on the next line, and 15
	// against 16 for the 5-bit formats.
	case D3DFMT_A8R8G8B8: return 32;
	case D3DFMT_X8R8G8B8: return 24;
	// Five red, six green and five blue bits are 16, not 15.
	case D3DFMT_R5G6B5: return 16;
	case D3DFMT_X1R5G5B5: return 15;
	case D3DFMT_A1R5G5B5: return 16;
	case D3DFMT_A2R10G10B10: return 32;
	default: return 0;
	}
}

D3DPRIMITIVETYPE getD3dPrimitiveType(PrimitiveType type)
{
	switch (type)
	{
	case PtPoints: return D3DPT_POINTLIST;
	case PtLineStrip: return D3DPT_LINESTRIP;
	case PtLines: return D3DPT_LINELIST;
	case PtTriangleStrip: return D3DPT_TRIANGLESTRIP;
	default: return D3DPT_TRIANGLELIST;
	}
}

D3DCOLOR packD3dColor(const Color4f* color)
{
	if (!color)
		return 0;
	// Goes through a signed integer because converting a negative float to unsigned is undefined;
	// 0.5 gives 127, and 2.0 gives 510, of which 254 is kept.
	auto byte = [](float value) { return uint32_t(int32_t(value * 255.0f)) & 0xFF; };
	return (byte(color->alpha) << 24) | (byte(color->red) << 16) | (byte(color->green) << 8) | byte(color->blue);
}

// Source and destination must not overlap: memcpy requires it, and the swap writes to[0] before it
// reads from[0].
void copyTexels(TextureFormat format, void* destination, const void* source, uint32_t n)
{
	if (format != TfR8G8B8A8)
	{
		std::memcpy(destination, source, n);
		return;
	}
	auto* to = static_cast<uint8_t*>(destination);
	const auto* from = static_cast<const uint8_t*>(source);
	// A remainder is left out: n = 10 copies 8 bytes.
	for (uint32_t i = 0; i + 4 <= n; i += 4)
	{
		to[i + 0] = from[i + 2];
		to[i + 1] = from[i + 1];
		to[i + 2] = from[i + 0];
		to[i + 3] = from[i + 3];
	}
}

D3DFORMAT findDepthStencilFormat(IDirect3D9* direct3D, uint32_t depthBits, uint32_t stencilBits, D3DFORMAT adapterFormat)
{
	for (const DepthStencilRow& row : c_depthStencilRows)
	{
		// Both figures must suffice: 24 depth bits and 1 stencil bit skip ahead to row { 24, 1 },
		// and if the adapter refuses its candidates the search goes on with { 24, 4 }. More than
		// 24 depth or 8 stencil bits match no row.
		if (row.depth < depthBits || row.stencil < stencilBits)
			continue;
		for (D3DFORMAT candidate : row.candidates)
		{
			if (candidate == D3DFMT_UNKNOWN)
				break;
			if (SUCCEEDED(direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate)))
				return candidate;
		}
	}
	return D3DFMT_UNKNOWN;
}

}
