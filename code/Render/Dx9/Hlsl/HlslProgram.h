/*
 * Carries generated shaders as one copyable value that owns all its parts. They are set at
 * construction, read through const getters and replaced only by assigning a whole program.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include "Render/Dx9/StateBlockDx9.h"

namespace korvane::render
{

//! What generation gives the program compiler: both texts, their texture maps and the states.
class HlslProgram
{
public:
	using TextureMap = std::map<std::wstring, int32_t>;

	HlslProgram() = default;

	HlslProgram(const std::wstring& vertexShader, const std::wstring& pixelShader, const TextureMap& vertexTextures,
		const TextureMap& pixelTextures, const StateBlockDx9& state);

	HlslProgram(const HlslProgram&) = default;

	HlslProgram& operator=(const HlslProgram&) = default;

	// The getters answer references into this object, which must not be used after it is
	// destroyed.
	const std::wstring& getVertexShader() const { return m_vertexShader; }

	const std::wstring& getPixelShader() const { return m_pixelShader; }

	const TextureMap& getVertexTextures() const { return m_vertexTextures; }

	const TextureMap& getPixelTextures() const { return m_pixelTextures; }

	const StateBlockDx9& getState() const { return m_state; }

private:
	std::wstring m_vertexShader;
	std::wstring m_pixelShader;
	// One map per shader, so the same name can have a different number in each.
	TextureMap m_vertexTextures;
	TextureMap m_pixelTextures;
	StateBlockDx9 m_state;
};

}
