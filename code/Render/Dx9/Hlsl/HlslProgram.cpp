/*
 * Copies both texts, both texture maps and the state block, so the arguments need not outlive the
 * call.
 */
#include "Render/Dx9/Hlsl/HlslProgram.h"

namespace korvane::render
{

HlslProgram::HlslProgram(const std::wstring& vertexShader, const std::wstring& pixelShader, const TextureMap& vertexTextures,
	const TextureMap& pixelTextures, const StateBlockDx9& state)
:	m_vertexShader(vertexShader)
,	m_pixelShader(pixelShader)
,	m_vertexTextures(vertexTextures)
,	m_pixelTextures(pixelTextures)
,	m_state(state)
{
}

}
