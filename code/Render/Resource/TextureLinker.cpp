/*
 * Fills a shader's texture table from the GUIDs that a shader resource lists. For each GUID, link
 * asks the reader for the texture and, when one comes back, stores the reference under the handle
 * of the name derived from that GUID.
 */
#include "Render/Resource/TextureLinker.h"

#include "Render/ITexture.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/ShaderResource.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.TextureLinker", TextureLinker, Object)

std::wstring getParameterNameFromGuid(const Guid& guid)
{
	static const wchar_t digits[] = L"0123456789ABCDEF";
	std::wstring name = L"pmg_";
	for (int i = 0; i < 16; ++i)
	{
		const uint8_t byte = guid.getData()[i];
		// High half first: byte 0x3F adds 3, then F. The whole name has 4 + 32 = 36 characters.
		name += digits[byte >> 4];
		name += digits[byte & 15];
	}
	return name;
}

TextureLinker::TextureLinker(TextureReader* reader)
:	m_reader(reader)
{
}

bool TextureLinker::link(const ShaderResource& shaderResource, Shader& shader)
{
	for (const Guid& guid : shaderResource.getTextures())
	{
		resource::ResourceRef<ITexture> texture = m_reader->read(guid);
		if (texture.get())
			shader.setTextureParameter(getParameterHandle(getParameterNameFromGuid(guid)), texture);
	}
	return true;
}

}
