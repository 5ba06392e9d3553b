#pragma once

#include <string>
#include <vector>
#include "Core/Ref.h"
#include "Render/Shader/ShaderGraph.h"

// Shader graphs written out in the XML object form, read through the deserializer.
namespace korvane::render::test
{

struct NodeSpec
{
	//! Class name after "korvane.render.".
	std::string type;
	//! Member elements; members left out keep their defaults.
	std::string members;
};

struct EdgeSpec
{
	int from;
	std::string fromPin;
	int to;
	std::string toPin;
};

//! The XML document of a graph; nodes carry their class's current version.
std::string graphDocument(const std::vector<NodeSpec>& nodes, const std::vector<EdgeSpec>& edges);

//! The graph read from a document, or null.
Ref<ShaderGraph> readGraph(const std::string& document);

Ref<ShaderGraph> makeGraph(const std::vector<NodeSpec>& nodes, const std::vector<EdgeSpec>& edges);

//! Text with every LF turned into CR LF, as generated text ends its lines.
std::wstring crlf(const std::wstring& text);

//! The text as 8-bit characters; generated text is ASCII.
std::string narrowText(const std::wstring& text);

//! Compiles through the platform layer's D3DX compile; empty on success, else the compiler's message.
std::string compileError(const std::wstring& text, const char* profile);

std::vector<uint8_t> writeBinary(ISerializable* object);

Ref<ISerializable> readBinary(const std::vector<uint8_t>& bytes);

std::string writeXml(ISerializable* object);

Ref<ISerializable> readXml(const std::string& document);

}
