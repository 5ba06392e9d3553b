/*
 * Holds texture levels in system memory and mirrors them into one OpenGL texture on demand. lock
 * hands out an image's bytes, unlock marks the image dirty, and texture creates the OpenGL object
 * if needed, then passes dirty, unlocked images to upload. release gives up the OpenGL object but
 * keeps the bytes, so a later texture call can rebuild it.
 */
#include "Platform/D3d9/TextureStorage.h"

#include "Platform/D3d9/DxtDecoder.h"

namespace korvane::d3d9
{

TextureStorage::TextureStorage(Kind kind, const FormatInfo& format, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
	D3DPOOL pool)
	: m_kind(kind), m_format(format), m_width(width), m_height(height), m_depth(depth), m_levels(levels), m_usage(usage), m_pool(pool)
{
	// Images lie face by face: with 3 levels, face 2 level 1 is at 2 * 3 + 1 = 7.
	m_images.resize(std::size_t(faces()) * levels);
}

void TextureStorage::levelDesc(UINT level, D3DSURFACE_DESC& desc) const
{
	desc.Format = m_format.format;
	desc.Type = D3DRTYPE_SURFACE;
	desc.Usage = m_usage;
	desc.Pool = m_pool;
	desc.MultiSampleType = D3DMULTISAMPLE_NONE;
	desc.MultiSampleQuality = 0;
	desc.Width = width(level);
	desc.Height = height(level);
}

HRESULT TextureStorage::lock(UINT face, UINT level, void** bits, INT* pitch, INT* slicePitch)
{
	if (face >= faces() || level >= m_levels || renderTarget() || !bits)
		return D3DERR_INVALIDCALL;
	Image& image = m_images[face * m_levels + level];
	if (image.locked)
		return D3DERR_INVALIDCALL;
	UINT slice = m_format.levelSize(width(level), height(level));
	// Memory is allocated, zero-filled, on the first lock and then kept, so later locks see what
	// was written before.
	if (image.bytes.empty())
		image.bytes.assign(std::size_t(slice) * depth(level), 0);
	image.locked = true;
	*bits = image.bytes.data();
	if (pitch)
		*pitch = INT(m_format.rowPitch(width(level)));
	if (slicePitch)
		*slicePitch = INT(slice);
	return D3D_OK;
}

HRESULT TextureStorage::unlock(UINT face, UINT level)
{
	if (face >= faces() || level >= m_levels)
		return D3DERR_INVALIDCALL;
	Image& image = m_images[face * m_levels + level];
	if (!image.locked)
		return D3DERR_INVALIDCALL;
	image.locked = false;
	image.dirty = true;
	return D3D_OK;
}

GLuint TextureStorage::texture(Device& device)
{
	GlApi& gl = device.gl();
	if (!m_texture)
	{
		GLenum target = m_kind == Kind::Cube ? GL_TEXTURE_CUBE_MAP : m_kind == Kind::Volume ? GL_TEXTURE_3D : GL_TEXTURE_2D;
		gl.CreateTextures(target, 1, &m_texture);
		if (m_kind == Kind::Volume)
			gl.TextureStorage3D(m_texture, GLsizei(m_levels), decodedVolume() ? GL_RGBA8 : m_format.internalFormat, GLsizei(m_width),
				GLsizei(m_height), GLsizei(m_depth));
		else
			gl.TextureStorage2D(m_texture, GLsizei(m_levels), m_format.internalFormat, GLsizei(m_width), GLsizei(m_height));
		gl.TextureParameteriv(m_texture, GL_TEXTURE_SWIZZLE_RGBA, m_format.swizzle);
		// A new object has no contents, so images that have bytes are sent again; those never
		// locked have nothing to upload.
		for (Image& image : m_images)
			image.dirty = !image.bytes.empty();
	}
	for (UINT face = 0; face < faces(); ++face)
		for (UINT level = 0; level < m_levels; ++level)
		{
			Image& image = m_images[face * m_levels + level];
			// An image still locked may be half written; it stays dirty and goes up on a later
			// call, after its unlock.
			if (image.dirty && !image.locked)
			{
				upload(device, face, level, image);
				image.dirty = false;
			}
		}
	return m_texture;
}

void TextureStorage::upload(Device& device, UINT face, UINT level, const Image& image)
{
	GlApi& gl = device.gl();
	GLsizei w = GLsizei(width(level));
	GLsizei h = GLsizei(height(level));
	GLsizei d = GLsizei(depth(level));
	GLsizei size = GLsizei(image.bytes.size());
	const void* data = image.bytes.data();
	if (m_kind == Kind::Flat)
	{
		if (m_format.compressed)
			gl.CompressedTextureSubImage2D(m_texture, GLint(level), 0, 0, w, h, m_format.internalFormat, size, data);
		else
			gl.TextureSubImage2D(m_texture, GLint(level), 0, 0, w, h, m_format.dataFormat, m_format.dataType, data);
		return;
	}
	// A cube face is addressed as a layer, so its number becomes z with one layer; a volume level
	// goes up whole from z 0.
	GLint z = m_kind == Kind::Cube ? GLint(face) : 0;
	GLsizei layers = m_kind == Kind::Cube ? 1 : d;
	if (decodedVolume())
	{
		// Slices are decoded one by one: for an 8 by 8 level, slice 1 starts at byte 8 * 8 * 4 =
		// 256 of rgba.
		std::vector<BYTE> rgba(std::size_t(w) * std::size_t(h) * std::size_t(d) * 4);
		const std::size_t slice = m_format.levelSize(UINT(w), UINT(h));
		for (GLsizei k = 0; k < d; ++k)
			DxtDecoder::decode(m_format.format, image.bytes.data() + std::size_t(k) * slice, UINT(w), UINT(h),
				rgba.data() + std::size_t(k) * std::size_t(w) * std::size_t(h) * 4);
		gl.TextureSubImage3D(m_texture, GLint(level), 0, 0, 0, w, h, d, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
	}
	else if (m_format.compressed)
		gl.CompressedTextureSubImage3D(m_texture, GLint(level), 0, 0, z, w, h, layers, m_format.internalFormat, size, data);
	else
		gl.TextureSubImage3D(m_texture, GLint(level), 0, 0, z, w, h, layers, m_format.dataFormat, m_format.dataType, data);
}


// Deletion is queued on the device rather than done here; zeroing the name makes the next texture
// call create a new object.
void TextureStorage::release(Device& device)
{
	if (m_texture)
		device.deleteLater(Device::GlKind::Texture, m_texture);
	m_texture = 0;
}

}
