#pragma once

#include <cstdint>
#include <string>
#include "Core/Guid.h"
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A texture asset named by GUID; the GUID also names its shader parameter.
class Texture : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Texture();

	explicit Texture(const Guid& external);

	bool serialize(ISerializer& serializer) override;

	const Guid& getExternal() const { return m_external; }

private:
	Guid m_external;
};

}
