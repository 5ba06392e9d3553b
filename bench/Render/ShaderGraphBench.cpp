/*
 * Times two stages of turning one synthetic shader graph into shaders: generating HLSL text from
 * the graph, and compiling that text. The graph is written as XML and read back through the
 * deserializer, so it is built the way a stored graph would be. Both benchmarks build it before
 * their timed loop; the compile benchmark also generates its text there, so each loop measures its
 * own stage alone.
 */
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "Core/Io/MemoryStream.h"
#include "Platform/D3d9/D3dx9.h"
#include "Render/Dx9/Hlsl/Hlsl.h"
#include "Render/Dx9/Hlsl/HlslProgram.h"
#include "Render/Shader/ShaderGraph.h"
#include "Xml/XmlDeserializer.h"

using namespace korvane;
using namespace korvane::render;

namespace
{

// The first item carries no subscript and later ones count from zero, so index 1 gives
// "/object/nodes/item[1]", the second node.
std::string nodePath(int index)
{
	return index == 0 ? "/object/nodes/item" : "/object/nodes/item[" + std::to_string(index) + "]";
}

/*! A graph of 200 nodes: the position passed through, and a pixel chain of 195 operators
 * (add, multiply, swizzle, normalize in turn) over a vector constant and a uniform.
 */
Ref<ShaderGraph> makeLargeGraph()
{
	// Positions in this list are the node numbers that links use: 1 is the vertex output, 2 the
	// pixel output, 3 the vector and 4 the uniform. Inserting a node here shifts them all.
	std::vector<std::string> nodes = {
		"<item type=\"korvane.render.VertexInput\"><name>Position</name><type>DtFloat3</type></item>",
		"<item type=\"korvane.render.VertexOutput\" version=\"1\"/>",
		"<item type=\"korvane.render.PixelOutput\" version=\"2\"/>",
		"<item type=\"korvane.render.Vector\"><value>0.1, 0.2, 0.3, 0.4</value></item>",
		"<item type=\"korvane.render.Uniform\"><parameterName>Tint</parameterName><type>PtVector</type></item>",
	};
	struct Link
	{
		int from;
		int to;
		const char* pin;
	};
	std::vector<Link> links = { { 0, 1, "Input" } };
	int previous = 3;
	const char* kinds[] = { "Add", "Mul", "Swizzle", "Normalize" };
	for (int i = 0; nodes.size() < 200; ++i)
	{
		const std::string kind = kinds[i % 4];
		// Taken before the push, so it is the number the new node will have; the first operator
		// gets 5.
		const int index = int(nodes.size());
		if (kind == "Swizzle")
			nodes.push_back("<item type=\"korvane.render.Swizzle\"><swizzle>zyxw</swizzle></item>");
		else
			nodes.push_back("<item type=\"korvane.render." + kind + "\"/>");
		if (kind == "Add" || kind == "Mul")
		{
			links.push_back({ previous, index, "Input1" });
			// Add takes the constant and Mul the uniform: node 5 adds 3 to itself, then node 6
			// multiplies node 5 by 4.
			links.push_back({ kind == "Add" ? 3 : 4, index, "Input2" });
		}
		else
			links.push_back({ previous, index, "Input" });
		previous = index;
	}
	links.push_back({ previous, 2, "Input" });

	std::string d = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<object type=\"korvane.render.ShaderGraph\">\n<nodes>\n";
	for (const std::string& node : nodes)
		d += node + "\n";
	d += "</nodes>\n<edges>\n";
	for (const Link& link : links)
	{
		d += "<item type=\"korvane.render.Edge\"><source><node ref=\"" + nodePath(link.from) + "\"/><name>Output</name></source>";
		d += "<destination><node ref=\"" + nodePath(link.to) + "\"/><name>" + link.pin + "</name></destination></item>\n";
	}
	d += "</edges>\n</object>\n";

	Ref<IStream> stream = new MemoryStream(d.data(), int32_t(d.size()), true, false);
	xml::XmlDeserializer serializer(stream);
	return checkedCast<ShaderGraph>(serializer.readObject());
}

// Keeps one char per wide character, so the text survives only if it is ASCII.
std::string narrowText(const std::wstring& text)
{
	std::string out;
	for (wchar_t c : text)
		out += char(c);
	return out;
}

void GenerateLargeGraph(benchmark::State& state)
{
	Ref<ShaderGraph> graph = makeLargeGraph();
	// The count check keeps a partly read graph from being timed as the full one.
	if (!graph || graph->getNodes().size() != 200)
	{
		state.SkipWithError("graph not read");
		return;
	}
	for (auto _ : state)
	{
		HlslProgram program;
		if (!Hlsl::generateShader(graph, program))
		{
			state.SkipWithError("generation failed");
			return;
		}
		benchmark::DoNotOptimize(program.getPixelShader().data());
	}
}
BENCHMARK(GenerateLargeGraph)->Unit(benchmark::kMicrosecond);

// What the generated pair then costs through the layer's compile, for comparison.
void CompileLargeGraph(benchmark::State& state)
{
	Ref<ShaderGraph> graph = makeLargeGraph();
	HlslProgram program;
	if (!graph || !Hlsl::generateShader(graph, program))
	{
		state.SkipWithError("generation failed");
		return;
	}
	const std::string vertex = narrowText(program.getVertexShader());
	const std::string pixel = narrowText(program.getPixelShader());
	for (auto _ : state)
	{
		// One iteration compiles both stages, so the reported time is for the pair.
		for (const auto& [text, profile] : { std::pair{ &vertex, "vs_3_0" }, std::pair{ &pixel, "ps_3_0" } })
		{
			ID3DXBuffer* code = nullptr;
			ID3DXBuffer* errors = nullptr;
			if (FAILED(D3DXCompileShader(text->c_str(), UINT(text->size()), nullptr, nullptr, "main", profile, 0, &code, &errors, nullptr)))
			{
				state.SkipWithError("compile failed");
				return;
			}
			code->Release();
			// A successful compile can still return a buffer of warnings.
			if (errors)
				errors->Release();
		}
	}
}
BENCHMARK(CompileLargeGraph)->Unit(benchmark::kMillisecond);

}
