/*
 * Declares a source node that describes one vertex element. The getters expose the description,
 * and serialize fills it in.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/NodeEnums.h"
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! One element of the vertex stream.
class VertexInput : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	VertexInput();

	explicit VertexInput(const std::wstring& name);

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	const std::wstring& getName() const { return m_name; }

	DataUsage getUsage() const { return m_usage; }

	DataType getType() const { return m_type; }

	int32_t getIndex() const { return m_index; }

private:
	std::wstring m_name = L"";
	// With the next two members this makes a new node a four-float position at index 0 until data
	// says otherwise.
	DataUsage m_usage = DuPosition;
	DataType m_type = DtFloat4;
	int32_t m_index = 0;
};

}
