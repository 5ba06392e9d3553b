#pragma once

namespace korvane::render
{

class HlslProgram;
class ShaderGraph;

//! HLSL for shader model 3.0 from a shader graph.
class Hlsl
{
public:
	/*! Generates the vertex and the pixel shader of the graph with their states and texture
	 * maps; on failure logs why and leaves the program untouched.
	 */
	static bool generateShader(const ShaderGraph* shaderGraph, HlslProgram& outProgram);
};

}
