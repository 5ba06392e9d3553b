/*
 * Translates Direct3D 9 enumerations into OpenGL ones and holds the argument checks and templates
 * that the resource and state methods of Device are built from. The mappings are plain switches:
 * those for states fall back to a default, while primitive and attributeFormat return false for a
 * type they don't cover. Interface pointers from the caller go through internal or storageOf,
 * which turn them into the layer's own classes or null. setBound, getBound and createShader lock
 * the device's recursive mutex themselves, so a caller may already hold it.
 */
#pragma once

// Helpers shared by the device's source files: the mappings from Direct3D 9
// states and formats to OpenGL, and the checks of common arguments.

#include "Platform/D3d9/CubeTexture.h"
#include "Platform/D3d9/Device.h"
#include "Platform/D3d9/ShaderCode.h"
#include "Platform/D3d9/Texture.h"
#include "Platform/D3d9/VolumeTexture.h"

#include <mutex>
#include <vector>

namespace korvane::d3d9::detail
{

// The setters that call this do so before they check their arguments, so refused calls reach it
// too.
void countCall(DeviceCall call);


// Direct3D's front faces are the ones wound clockwise on screen; with the
// upper-left clip origin OpenGL sees the same winding, so its front face is
// clockwise too, and D3DCULL_CCW culls OpenGL's back faces.
inline constexpr GLenum FrontFace = GL_CW;

// D3DCMP_ALWAYS has no case of its own and takes the default, as does a value outside the
// enumeration.
inline GLenum compareFunction(DWORD value)
{
	switch (value)
	{
	case D3DCMP_NEVER: return GL_NEVER;
	case D3DCMP_LESS: return GL_LESS;
	case D3DCMP_EQUAL: return GL_EQUAL;
	case D3DCMP_LESSEQUAL: return GL_LEQUAL;
	case D3DCMP_GREATER: return GL_GREATER;
	case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
	case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
	default: return GL_ALWAYS;
	}
}

inline GLenum blendFactor(DWORD value)
{
	switch (value)
	{
	case D3DBLEND_ZERO: return GL_ZERO;
	case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
	case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
	case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
	case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
	case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
	case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
	case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
	case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
	case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
	default: return GL_ONE;
	}
}

inline GLenum blendOperation(DWORD value)
{
	switch (value)
	{
	case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
	case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
	case D3DBLENDOP_MIN: return GL_MIN;
	case D3DBLENDOP_MAX: return GL_MAX;
	default: return GL_FUNC_ADD;
	}
}

// The names cross over: Direct3D's plain INCR and DECR wrap around, which is GL_INCR_WRAP and
// GL_DECR_WRAP, while its SAT forms clamp, which is OpenGL's plain GL_INCR and GL_DECR.
inline GLenum stencilOperation(DWORD value)
{
	switch (value)
	{
	case D3DSTENCILOP_ZERO: return GL_ZERO;
	case D3DSTENCILOP_REPLACE: return GL_REPLACE;
	case D3DSTENCILOP_INCRSAT: return GL_INCR;
	case D3DSTENCILOP_DECRSAT: return GL_DECR;
	case D3DSTENCILOP_INVERT: return GL_INVERT;
	case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
	case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
	default: return GL_KEEP;
	}
}

inline GLint addressMode(DWORD value)
{
	switch (value)
	{
	case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
	case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
	case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
	case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
	default: return GL_REPEAT;
	}
}

// Turns a primitive count into a vertex count: 10 triangles take 30 vertices as a list but 12 as a
// strip or fan. For an unknown type both outputs stay untouched, so check the result before using
// them.
inline bool primitive(D3DPRIMITIVETYPE type, UINT count, GLenum& mode, GLsizei& vertices)
{
	switch (type)
	{
	case D3DPT_POINTLIST: mode = GL_POINTS; vertices = GLsizei(count); return true;
	case D3DPT_LINELIST: mode = GL_LINES; vertices = GLsizei(count * 2); return true;
	case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; vertices = GLsizei(count + 1); return true;
	case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; vertices = GLsizei(count * 3); return true;
	case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; vertices = GLsizei(count + 2); return true;
	case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; vertices = GLsizei(count + 2); return true;
	default: return false;
	}
}

struct AttributeFormat
{
	GLint size;
	GLenum type;
	GLboolean normalized;
};

// D3DCOLOR lies in memory as blue, green, red, alpha, so its size is GL_BGRA instead of a count,
// which OpenGL accepts only with normalization on. The N types differ from their plain forms in
// that flag alone.
inline bool attributeFormat(BYTE type, AttributeFormat& f)
{
	switch (type)
	{
	case D3DDECLTYPE_FLOAT1: f = { 1, GL_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_FLOAT2: f = { 2, GL_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_FLOAT3: f = { 3, GL_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_FLOAT4: f = { 4, GL_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_D3DCOLOR: f = { GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE }; return true;
	case D3DDECLTYPE_UBYTE4: f = { 4, GL_UNSIGNED_BYTE, GL_FALSE }; return true;
	case D3DDECLTYPE_UBYTE4N: f = { 4, GL_UNSIGNED_BYTE, GL_TRUE }; return true;
	case D3DDECLTYPE_SHORT2: f = { 2, GL_SHORT, GL_FALSE }; return true;
	case D3DDECLTYPE_SHORT4: f = { 4, GL_SHORT, GL_FALSE }; return true;
	case D3DDECLTYPE_SHORT2N: f = { 2, GL_SHORT, GL_TRUE }; return true;
	case D3DDECLTYPE_SHORT4N: f = { 4, GL_SHORT, GL_TRUE }; return true;
	case D3DDECLTYPE_USHORT2N: f = { 2, GL_UNSIGNED_SHORT, GL_TRUE }; return true;
	case D3DDECLTYPE_USHORT4N: f = { 4, GL_UNSIGNED_SHORT, GL_TRUE }; return true;
	case D3DDECLTYPE_FLOAT16_2: f = { 2, GL_HALF_FLOAT, GL_FALSE }; return true;
	case D3DDECLTYPE_FLOAT16_4: f = { 4, GL_HALF_FLOAT, GL_FALSE }; return true;
	default: return false;
	}
}

template <class T>
T* internal(IUnknown* object)
{
	// Null gives null, and so does a foreign object. Callers that accept null have to test the
	// original pointer as well, as setBound does.
	return dynamic_cast<T*>(object);
}

inline TextureStorage* storageOf(IDirect3DBaseTexture9* texture)
{
	if (auto* t = dynamic_cast<Texture*>(texture))
		return &t->storage();
	if (auto* c = dynamic_cast<CubeTexture*>(texture))
		return &c->storage();
	if (auto* v = dynamic_cast<VolumeTexture*>(texture))
		return &v->storage();
	return nullptr;
}

inline bool backBufferFormat(D3DFORMAT format)
{
	return format == D3DFMT_UNKNOWN || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

inline void colorToFloats(D3DCOLOR color, float out[4])
{
	// 0x80FF0000 gives 1, 0, 0 and about 0.502: alpha is the top byte of the colour but the last
	// float.
	out[0] = float((color >> 16) & 0xFF) / 255.0f;
	out[1] = float((color >> 8) & 0xFF) / 255.0f;
	out[2] = float(color & 0xFF) / 255.0f;
	out[3] = float((color >> 24) & 0xFF) / 255.0f;
}

// Binds `object` in `slot` (null unbinds); refused unless it is one of the layer's T.
template <class T, class I>
HRESULT setBound(std::recursive_mutex& mutex, ComPtr<T>& slot, I* object)
{
	T* bound = internal<T>(object);
	if (object && !bound)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(mutex);
	slot.reset(bound);
	return D3D_OK;
}

// Hands out what `slot` holds, with a reference of its own, or null.
template <class T, class I>
HRESULT getBound(std::recursive_mutex& mutex, const ComPtr<T>& slot, I** object)
{
	if (!object)
		return D3DERR_INVALIDCALL;
	std::lock_guard lock(mutex);
	*object = slot.get();
	if (*object)
		(*object)->AddRef();
	return D3D_OK;
}

template <class S, class I>
HRESULT createShader(Device* device, ShaderCode::Stage stage, const DWORD* function, I** shader)
{
	if (!shader)
		return D3DERR_INVALIDCALL;
	*shader = nullptr;
	ShaderCode code;
	// The code is parsed before the shader object is made, and its stage has to match: pixel
	// shader code given to CreateVertexShader is refused with *shader left null.
	if (!ShaderCode::read(function, code) || code.stage != stage)
		return D3DERR_INVALIDCALL;
	const BYTE* bytes = reinterpret_cast<const BYTE*>(function);
	std::lock_guard lock(device->mutex());
	*shader = new S(device, std::move(code), std::vector<BYTE>(bytes, bytes + ShaderCode::sizeOf(function)));
	return D3D_OK;
}

inline bool constantRange(UINT registers, UINT start, const float* data, UINT count)
{
	// start is checked first so that the subtraction can't wrap, as start + count could. With 256
	// registers, start 250 takes up to 6 vectors, and start 256 passes with a count of 0.
	return data && start <= registers && count <= registers - start;
}

// A request for more levels than a full chain has is refused, as in Direct3D 9; none asks for all.
inline bool mipLevels(UINT& levels, UINT full)
{
	if (levels > full)
		return false;
	// With a full chain of 9 levels, 0 becomes 9 and 4 stays 4, while 10 was refused above.
	levels = levels == 0 ? full : levels;
	return true;
}

inline bool bufferArguments(UINT length, DWORD usage, D3DPOOL pool, HANDLE* sharedHandle)
{
	// Direct3D 9 doesn't allow a dynamic buffer in the managed pool; either one alone is accepted.
	return length != 0 && !sharedHandle && pool != D3DPOOL_SCRATCH && !((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED);
}

}
