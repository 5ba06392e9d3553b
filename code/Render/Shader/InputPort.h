/*
 * Declares a named source node with three further settings, which are read from data of version 1
 * or later.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A named entry of a graph fragment.
class InputPort : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	InputPort();

	explicit InputPort(const std::wstring& name);

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	const std::wstring& getName() const { return m_name; }

	bool getConnectable() const { return m_connectable; }

	bool getOptional() const { return m_optional; }

	float getDefaultValue() const { return m_defaultValue; }

private:
	std::wstring m_name = L"";
	// This and the next two initial values are what a port read from version 0 data ends up with.
	bool m_connectable = true;
	bool m_optional = false;
	float m_defaultValue = 0.0f;
};

}
