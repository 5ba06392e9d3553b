/*
 * Keeps one selected program in step with the current technique and the switch bits, and forwards
 * values and draws to it. setTechnique and setCombination each change one half of the selection
 * and then run selectProgram, which looks the program up anew. Value setters reach only the
 * program selected at that moment, so technique and switches come first, then values, then draw.
 * Textures differ: they stay in a table of the shader and are handed over at draw time, so they
 * survive a change of program.
 */
#include "Render/Resource/Shader.h"

#include "Render/IProgram.h"
#include "Render/IRenderView.h"
#include "Render/ITexture.h"
#include "Render/ParameterHandle.h"
#include "Render/Types.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.Shader", Shader, Object)

Shader::~Shader()
{
	destroy();
	m_textures.clear();
	m_currentProgram = nullptr;
	m_parameterBits.clear();
}

void Shader::setTechnique(int32_t handle)
{
	auto it = m_techniques.find(handle);
	// Points into the map itself. std::map keeps its elements in place when others are added, so
	// addTechnique leaves this pointer valid, while destroy has to reset it before it clears the
	// map.
	m_currentTechnique = it != m_techniques.end() ? &it->second : nullptr;
	selectProgram();
}

bool Shader::hasTechnique(int32_t handle) const
{
	return m_techniques.find(handle) != m_techniques.end();
}

void Shader::setCombination(int32_t handle, bool on)
{
	// An unknown switch gives bit 0, and then both branches below leave m_combination as it was.
	uint32_t bit = getParameterBit(handle);
	if (on)
		m_combination |= bit;
	else
		m_combination &= ~bit;
	selectProgram();
}

void Shader::setTextureParameter(const std::wstring& name, const resource::ResourceRef<ITexture>& texture)
{
	setTextureParameter(getParameterHandle(name), texture);
}

void Shader::setTextureParameter(int32_t handle, const resource::ResourceRef<ITexture>& texture)
{
	m_textures[handle] = texture;
}

void Shader::draw(IRenderView* renderView, const Primitives& primitives)
{
	if (!m_currentProgram)
		return;
	// A texture that is flushed or reloaded since the last draw is picked up here.
	for (auto& [handle, texture] : m_textures)
	{
		if (texture.validate())
			m_currentProgram->setTextureParameter(handle, texture.get());
		else
			m_currentProgram->setTextureParameter(handle, nullptr);
	}
	renderView->setProgram(m_currentProgram);
	renderView->draw(primitives);
}

void Shader::destroy()
{
	m_currentTechnique = nullptr;
	m_currentProgram = nullptr;
	for (auto& [handle, technique] : m_techniques)
	{
		for (Combination& combination : technique.combinations)
			destroyAndRelease(combination.program);
	}
	m_techniques.clear();
}

void Shader::setFloatParameter(int32_t handle, float value)
{
	if (m_currentProgram)
		m_currentProgram->setFloatParameter(handle, value);
}

void Shader::setFloatArrayParameter(int32_t handle, const float* values, int32_t length)
{
	if (m_currentProgram)
		m_currentProgram->setFloatArrayParameter(handle, values, length);
}

void Shader::setVectorParameter(int32_t handle, const Vector4& value)
{
	if (m_currentProgram)
		m_currentProgram->setVectorParameter(handle, value);
}

void Shader::setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t length)
{
	if (m_currentProgram)
		m_currentProgram->setVectorArrayParameter(handle, values, length);
}

void Shader::setMatrixParameter(int32_t handle, const Matrix44& value)
{
	if (m_currentProgram)
		m_currentProgram->setMatrixParameter(handle, value);
}

void Shader::setMatrixArrayParameter(int32_t handle, const Matrix44* values, int32_t length)
{
	if (m_currentProgram)
		m_currentProgram->setMatrixArrayParameter(handle, values, length);
}

void Shader::setStencilReference(uint32_t value)
{
	if (m_currentProgram)
		m_currentProgram->setStencilReference(value);
}

uint32_t Shader::getParameterBit(int32_t handle)
{
	return m_parameterBits.try_emplace(handle, 0u).first->second;
}

void Shader::setParameterBit(int32_t handle, uint32_t bit)
{
	m_parameterBits[handle] = bit;
}

Shader::Technique& Shader::addTechnique(int32_t handle)
{
	return m_techniques[handle];
}

void Shader::selectProgram()
{
	// Cleared first, so that a lookup without a match leaves no program instead of the previous
	// one.
	m_currentProgram = nullptr;
	if (!m_currentTechnique)
		return;
	// Switches outside the mask are dropped and cannot prevent a match. With mask 5 and switches 7
	// the key is 5, so a combination stored with value 5 is chosen; the first one wins if two
	// share a value.
	uint32_t key = m_combination & m_currentTechnique->mask;
	for (const Combination& combination : m_currentTechnique->combinations)
	{
		if (combination.value == key)
		{
			m_currentProgram = combination.program;
			return;
		}
	}
}

}
