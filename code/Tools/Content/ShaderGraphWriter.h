#pragma once

#include <string>
#include <vector>
#include "Core/Ref.h"

namespace korvane::render
{
class ShaderGraph;
}

namespace korvane::content
{

/*! Writes a shader graph from code: nodes by type name (after "korvane.render.") with their
 * member elements, and edges between named pins. The graph is read back through the XML object
 * form, so it is exactly what a graph stored by a tool would give; nodes carry their class's
 * current version.
 */
class ShaderGraphWriter
{
public:
	//! A node; members are XML elements, those left out keep their defaults. Returns its index.
	int32_t node(const std::string& type, const std::string& members = std::string());

	//! An edge from an output pin to an input pin.
	void edge(int32_t from, const std::string& fromPin, int32_t to, const std::string& toPin);

	//! Both pins called "Output" and "Input".
	void edge(int32_t from, int32_t to) { edge(from, "Output", to, "Input"); }

	//! A node of one input pin "Input" fed by the node given; returns the new node.
	int32_t unary(const std::string& type, int32_t input, const std::string& members = std::string());

	//! A node of pins "Input1", "Input2" (and "Input3" when given); returns the new node.
	int32_t binary(const std::string& type, int32_t input1, int32_t input2, int32_t input3 = -1);

	int32_t swizzle(int32_t input, const std::string& pattern);

	//! A uniform of a parameter type ("PtVector", "PtMatrix", "PtTexture", "PtScalar").
	int32_t uniform(const std::string& name, const std::string& type);

	int32_t vector(float x, float y, float z, float w);

	//! The document as text.
	std::string document() const;

	//! The graph read from the document; null when it does not read.
	Ref<render::ShaderGraph> build() const;

private:
	struct Node
	{
		std::string type;
		std::string members;
	};

	struct Edge
	{
		int32_t from;
		std::string fromPin;
		int32_t to;
		std::string toPin;
	};

	std::vector<Node> m_nodes;
	std::vector<Edge> m_edges;
};

}
