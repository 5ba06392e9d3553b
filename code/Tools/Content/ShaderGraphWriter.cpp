/*
 * Collects nodes and edges in two lists and prints them as an XML object document, from which the
 * deserializer makes the shader graph. Each call that adds a node returns its position in the node
 * list, and edges refer to nodes by that index. Nodes are only ever appended, so an index stays
 * good for the life of the writer.
 */
#include "Tools/Content/ShaderGraphWriter.h"

#include <cstdio>
#include "Core/Io/MemoryStream.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/Shader/ShaderGraph.h"
#include "Xml/XmlDeserializer.h"

namespace korvane::content
{
namespace
{

// Edges name their nodes by the element path of the node in the document.
std::string nodePath(int32_t index)
{
	// Counting starts at zero and the first element goes without brackets: index 0 gives "item"
	// and index 3 gives "item[3]".
	return index == 0 ? "/object/nodes/item" : "/object/nodes/item[" + std::to_string(index) + "]";
}

std::string number(float value)
{
	// Nine significant digits bring any float back unchanged; 0.1f is written as 0.100000001.
	char text[32];
	std::snprintf(text, sizeof(text), "%.9g", double(value));
	return text;
}

}

int32_t ShaderGraphWriter::node(const std::string& type, const std::string& members)
{
	m_nodes.push_back({ type, members });
	return int32_t(m_nodes.size()) - 1;
}

void ShaderGraphWriter::edge(int32_t from, const std::string& fromPin, int32_t to, const std::string& toPin)
{
	m_edges.push_back({ from, fromPin, to, toPin });
}

int32_t ShaderGraphWriter::unary(const std::string& type, int32_t input, const std::string& members)
{
	const int32_t n = node(type, members);
	edge(input, n);
	return n;
}

int32_t ShaderGraphWriter::binary(const std::string& type, int32_t input1, int32_t input2, int32_t input3)
{
	const int32_t n = node(type);
	edge(input1, "Output", n, "Input1");
	edge(input2, "Output", n, "Input2");
	// Zero is a valid node index, so a negative one stands for a missing third input.
	if (input3 >= 0)
		edge(input3, "Output", n, "Input3");
	return n;
}

int32_t ShaderGraphWriter::swizzle(int32_t input, const std::string& pattern)
{
	return unary("Swizzle", input, "<swizzle>" + pattern + "</swizzle>");
}

int32_t ShaderGraphWriter::uniform(const std::string& name, const std::string& type)
{
	return node("Uniform", "<parameterName>" + name + "</parameterName><type>" + type + "</type>");
}

int32_t ShaderGraphWriter::vector(float x, float y, float z, float w)
{
	return node("Vector", "<value>" + number(x) + ", " + number(y) + ", " + number(z) + ", " + number(w) + "</value>");
}

std::string ShaderGraphWriter::document() const
{
	std::string d = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<object type=\"korvane.render.ShaderGraph\">\n\t<nodes>\n";
	for (const Node& n : m_nodes)
	{
		const std::string type = "korvane.render." + n.type;
		// The name is widened character by character, which holds for ASCII type names. A type
		// that is not found is written without a version, just like one of version 0.
		const TypeInfo* info = TypeInfo::find(std::wstring(type.begin(), type.end()));
		const int32_t version = info ? info->getVersion() : 0;
		d += "\t\t<item type=\"" + type + "\"";
		if (version > 0)
			d += " version=\"" + std::to_string(version) + "\"";
		// Members go in as they are, without escaping, so callers must pass well-formed XML.
		d += ">" + n.members + "</item>\n";
	}
	d += "\t</nodes>\n\t<edges>\n";
	for (const Edge& e : m_edges)
	{
		d += "\t\t<item type=\"korvane.render.Edge\">\n";
		d += "\t\t\t<source><node ref=\"" + nodePath(e.from) + "\"/><name>" + e.fromPin + "</name></source>\n";
		d += "\t\t\t<destination><node ref=\"" + nodePath(e.to) + "\"/><name>" + e.toPin + "</name></destination>\n";
		d += "\t\t</item>\n";
	}
	d += "\t</edges>\n</object>\n";
	return d;
}

Ref<render::ShaderGraph> ShaderGraphWriter::build() const
{
	const std::string text = document();
	// The stream is handed the text's bytes by pointer, so the string is kept in a local that
	// outlives both the stream and the deserializer.
	Ref<IStream> stream = new MemoryStream(const_cast<char*>(text.data()), int32_t(text.size()), true, false);
	xml::XmlDeserializer deserializer(stream);
	return checkedCast<render::ShaderGraph>(deserializer.readObject().ptr());
}

}
