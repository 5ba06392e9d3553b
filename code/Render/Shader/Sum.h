#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! The sum of Input over the counter N from "from" to "to".
class Sum : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Sum();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	int32_t getFrom() const { return m_from; }

	int32_t getTo() const { return m_to; }

private:
	int32_t m_from = 0;
	int32_t m_to = 0;
};

}
