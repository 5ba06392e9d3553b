#pragma once

#include <cstdint>
#include "Platform/D3d9/D3d9.h"
#include "Render/Types.h"

namespace korvane::render
{

// Maps between the neutral render types and Direct3D 9, shared by the backend's classes.

//! D3DFMT_UNKNOWN for TfInvalid.
D3DFORMAT getD3dFormat(TextureFormat format);

//! The format tried next when the device refuses one as a render target; D3DFMT_UNKNOWN when none.
D3DFORMAT getRenderTargetFallback(D3DFORMAT format);

//! The name used in messages, "D3DFMT_???" for formats outside the table.
const wchar_t* getD3dFormatName(D3DFORMAT format);

//! 0 and 1 give no multisampling, 2 to 16 the type of that count.
D3DMULTISAMPLE_TYPE getD3dMultiSample(int32_t multiSample);

//! Bits per pixel of a display mode's format, 0 when it has no such figure.
uint16_t getColorBits(D3DFORMAT format);

D3DPRIMITIVETYPE getD3dPrimitiveType(PrimitiveType type);

/*! A clear colour as D3DCOLOR: each component times 255, truncated toward zero, and only its low
 * 8 bits kept, so values outside 0 to 1 wrap; no colour is 0.
 */
D3DCOLOR packD3dColor(const Color4f* color);

/*! Copies n bytes of texels into a Direct3D texture: TfR8G8B8A8 texels (whole ones only) get
 * red and blue exchanged for D3DFMT_A8R8G8B8's memory order, every other format is copied as is.
 */
void copyTexels(TextureFormat format, void* destination, const void* source, uint32_t n);

/*! The first depth-stencil format of the table's rows with at least the wanted bits that the
 * adapter accepts for its format; D3DFMT_UNKNOWN when none.
 */
D3DFORMAT findDepthStencilFormat(IDirect3D9* direct3D, uint32_t depthBits, uint32_t stencilBits, D3DFORMAT adapterFormat);

}
