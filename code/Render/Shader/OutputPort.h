/*
 * Declares the node that gives a value leaving a fragment its name, which also serves as its
 * summary.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A named exit of a graph fragment.
class OutputPort : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	OutputPort();

	explicit OutputPort(const std::wstring& name);

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	// The reference is to the node's own string, so copy it to outlive the node.
	const std::wstring& getName() const { return m_name; }

private:
	std::wstring m_name = L"";
};

}
