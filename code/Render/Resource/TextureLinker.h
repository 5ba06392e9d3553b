#pragma once

#include <string>
#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/ResourceRef.h"

namespace korvane::render
{

class ITexture;
class Shader;
class ShaderResource;

//! "pmg_" and the GUID's 16 stored bytes as upper-case hexadecimal digits: a texture's parameter name.
std::wstring getParameterNameFromGuid(const Guid& guid);

/*! Puts a shader resource's textures into a shader's texture table, each under the handle of
 * its GUID's parameter name, which is how the generated programs name their samplers.
 */
class TextureLinker : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Makes a texture reference for a GUID; an empty one when the texture cannot be had.
	class TextureReader
	{
	public:
		virtual resource::ResourceRef<ITexture> read(const Guid& guid) = 0;
	};

	explicit TextureLinker(TextureReader* reader);

	//! Textures the reader cannot give are skipped; always true.
	bool link(const ShaderResource& shaderResource, Shader& shader);

private:
	TextureReader* m_reader;
};

}
