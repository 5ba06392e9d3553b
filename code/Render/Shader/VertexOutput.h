/*
 * Declares a node that takes an input, has no outputs and carries a technique name.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! The vertex program's output position.
class VertexOutput : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	VertexOutput();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	const std::wstring& getTechnique() const { return m_technique; }

private:
	// Also the name kept by nodes read from version 0 data, which has no technique.
	std::wstring m_technique = L"Default";
};

}
