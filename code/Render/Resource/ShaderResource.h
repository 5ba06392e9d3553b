#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::render
{

/*! A shader asset: the bits of its boolean parameters, its techniques with their program
 * combinations (compiled programs or shader graphs to compile), and the textures its programs
 * sample. The shader factory turns it into a Shader.
 */
class ShaderResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	struct Combination
	{
		uint32_t parameterValue = 0;
		//! A compiled program resource of the render system's kind, or a shader graph.
		Ref<ISerializable> program;

		bool serialize(ISerializer& serializer);
	};

	struct Technique
	{
		std::wstring name;
		uint32_t parameterMask = 0;
		std::vector<Combination> combinations;

		bool serialize(ISerializer& serializer);
	};

	bool serialize(ISerializer& serializer) override;

	const std::map<std::wstring, uint32_t>& getParameterBits() const { return m_parameterBits; }

	const std::vector<Technique>& getTechniques() const { return m_techniques; }

	const std::vector<Guid>& getTextures() const { return m_textures; }

	// Tools and tests build resources in code.
	std::map<std::wstring, uint32_t>& parameterBits() { return m_parameterBits; }

	std::vector<Technique>& techniques() { return m_techniques; }

	std::vector<Guid>& textures() { return m_textures; }

private:
	std::map<std::wstring, uint32_t> m_parameterBits;
	std::vector<Technique> m_techniques;
	std::vector<Guid> m_textures;
};

}
