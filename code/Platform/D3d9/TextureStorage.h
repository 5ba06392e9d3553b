#pragma once

#include "Platform/D3d9/Device.h"
#include "Platform/D3d9/Formats.h"

#include <vector>

namespace korvane::d3d9
{

// The images of a 2D, cube or volume texture: kept in memory for locking and
// uploaded to the OpenGL texture when a drawing call next uses it. Render
// target textures have no memory copy. Locks and uploads run under the device lock.
class TextureStorage
{
public:
	enum class Kind
	{
		Flat,
		Cube,
		Volume
	};

	TextureStorage(Kind kind, const FormatInfo& format, UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DPOOL pool);

	Kind kind() const { return m_kind; }
	const FormatInfo& format() const { return m_format; }
	UINT levels() const { return m_levels; }
	UINT width(UINT level) const { return mipDimension(m_width, level); }
	UINT height(UINT level) const { return mipDimension(m_height, level); }
	UINT depth(UINT level) const { return mipDimension(m_depth, level); }
	DWORD usage() const { return m_usage; }
	D3DPOOL pool() const { return m_pool; }
	bool renderTarget() const { return (m_usage & D3DUSAGE_RENDERTARGET) != 0; }
	void levelDesc(UINT level, D3DSURFACE_DESC& desc) const;

	HRESULT lock(UINT face, UINT level, void** bits, INT* pitch, INT* slicePitch);
	HRESULT unlock(UINT face, UINT level);

	// The OpenGL texture with every changed image uploaded; needs the context.
	GLuint texture(Device& device);
	void release(Device& device);

private:
	struct Image
	{
		std::vector<BYTE> bytes;
		bool dirty = false;
		bool locked = false;
	};

	UINT faces() const { return m_kind == Kind::Cube ? 6 : 1; }
	// OpenGL has no compressed volume images: DXT volumes are stored decoded (see DxtDecoder).
	bool decodedVolume() const { return m_kind == Kind::Volume && m_format.compressed; }
	void upload(Device& device, UINT face, UINT level, const Image& image);

	Kind m_kind;
	const FormatInfo& m_format;
	UINT m_width;
	UINT m_height;
	UINT m_depth;
	UINT m_levels;
	DWORD m_usage;
	D3DPOOL m_pool;
	std::vector<Image> m_images;
	GLuint m_texture = 0;
};

}
