#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include "Core/Serialization/ISerializable.h"
#include "Render/Shader/InputPin.h"
#include "Render/Shader/OutputPin.h"

namespace korvane::render
{

/*! A node of a shader graph: named input and output pins, a free comment and a place in a
 * graph view. Nodes are made only by their type records' factories while a graph is read.
 */
class Node : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	//! A short summary of the node's settings; empty unless a node type says otherwise.
	virtual std::wstring getInformation() const;

	virtual int32_t getInputPinCount() const = 0;

	virtual const InputPin* getInputPin(int32_t index) const = 0;

	virtual int32_t getOutputPinCount() const = 0;

	virtual const OutputPin* getOutputPin(int32_t index) const = 0;

	//! The first input pin of exactly that name, or null.
	const InputPin* findInputPin(const std::wstring& name) const;

	//! The first output pin of exactly that name, or null.
	const OutputPin* findOutputPin(const std::wstring& name) const;

	const std::wstring& getComment() const { return m_comment; }

	const std::pair<int32_t, int32_t>& getPosition() const { return m_position; }

private:
	std::wstring m_comment;
	std::pair<int32_t, int32_t> m_position{ 0, 0 };
};

}
