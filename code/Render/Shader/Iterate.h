#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A loop with counter N from "from" to "to"; Output starts as Initial and takes Input at every step.
class Iterate : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Iterate();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	int32_t getFrom() const { return m_from; }

	int32_t getTo() const { return m_to; }

private:
	int32_t m_from = 0;
	int32_t m_to = 0;
};

}
