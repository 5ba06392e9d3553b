/*
 * Compiles Direct3D 9 style HLSL to GLSL 4.50 in two stages: glslang turns the source into SPIR-V,
 * and SPIRV-Cross turns that into GLSL. Before the first stage the source text is adjusted so that
 * older HLSL passes the newer front end; after the second, the generated main is wrapped in a new
 * one that connects inputs, outputs and fixed-function leftovers. On the way, translate() collects
 * the constants, samplers and vertex inputs into the ShaderCode. Renamed words are carried along
 * to the end so that tables and messages show the source's names. Compiles run one at a time under
 * a single mutex.
 */
#include "Platform/D3d9/ShaderCompiler.h"

#include "Platform/D3d9/D3dx9.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>

namespace korvane::d3d9
{
namespace
{

// Guards glslang, whose process-wide state does not take two compiles at once.
std::mutex g_compileMutex;

// glslang wants its process-wide setup done before the first shader object; the once flag makes
// repeated calls free of effect.
void initializeGlslang()
{
	static std::once_flag once;
	std::call_once(once, [] { glslang::InitializeProcess(); });
}

std::string upper(std::string s)
{
	// toupper() is defined only for unsigned char values and EOF, so a negative char has to be
	// converted first.
	for (char& c : s)
		c = char(std::toupper(static_cast<unsigned char>(c)));
	return s;
}

// "TEXCOORD3" → ("TEXCOORD", 3); "COLOR" → ("COLOR", 0).
void splitSemantic(const std::string& semantic, std::string& name, DWORD& index)
{
	std::string s = upper(semantic);
	std::size_t end = s.size();
	while (end > 0 && std::isdigit(static_cast<unsigned char>(s[end - 1])))
		--end;
	name = s.substr(0, end);
	index = end < s.size() ? DWORD(std::stoul(s.substr(end))) : 0;
}

// Takes the upper-case name without its index, as splitSemantic() leaves it. False for names
// outside the table, including the empty name of an input that has no semantic.
bool usageOf(const std::string& name, DWORD& usage)
{
	static const std::map<std::string, DWORD> usages = {
		{ "POSITION", D3DDECLUSAGE_POSITION },
		{ "SV_POSITION", D3DDECLUSAGE_POSITION },
		{ "BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT },
		{ "BLENDINDICES", D3DDECLUSAGE_BLENDINDICES },
		{ "NORMAL", D3DDECLUSAGE_NORMAL },
		{ "PSIZE", D3DDECLUSAGE_PSIZE },
		{ "TEXCOORD", D3DDECLUSAGE_TEXCOORD },
		{ "TANGENT", D3DDECLUSAGE_TANGENT },
		{ "BINORMAL", D3DDECLUSAGE_BINORMAL },
		{ "TESSFACTOR", D3DDECLUSAGE_TESSFACTOR },
		{ "POSITIONT", D3DDECLUSAGE_POSITIONT },
		{ "COLOR", D3DDECLUSAGE_COLOR },
		{ "FOG", D3DDECLUSAGE_FOG },
		{ "DEPTH", D3DDECLUSAGE_DEPTH },
		{ "SAMPLE", D3DDECLUSAGE_SAMPLE },
	};
	auto it = usages.find(name);
	if (it == usages.end())
		return false;
	usage = it->second;
	return true;
}

// The location at which a value passed from the vertex to the pixel stage meets:
// by semantic, as Direct3D 9 links them, never by declaration order.
bool varyingSlot(const std::string& name, DWORD index, DWORD& slot)
{
	// The ranges do not overlap, so each semantic and index pair has a location of its own:
	// TEXCOORD3 gives 3, COLOR1 gives 16 + 1 = 17. An index at or beyond the count, such as FOG1,
	// finds no slot. Both stages use this one table, so changing it also affects shaders stored
	// earlier, whose GLSL has the old locations written in.
	struct Range
	{
		const char* name;
		DWORD base;
		DWORD count;
	};
	static const Range ranges[] = {
		{ "TEXCOORD", 0, 16 }, { "COLOR", 16, 4 }, { "FOG", 20, 1 }, { "NORMAL", 21, 1 }, { "TANGENT", 22, 1 },
		{ "BINORMAL", 23, 1 }, { "BLENDWEIGHT", 24, 1 }, { "BLENDINDICES", 25, 1 }, { "PSIZE", 26, 1 }, { "DEPTH", 27, 1 },
	};
	for (const Range& r : ranges)
		if (name == r.name && index < r.count)
		{
			slot = r.base + index;
			return true;
		}
	return false;
}

// Compares whole strings, case included, and leaves stage untouched when nothing matches.
bool parseProfile(const std::string& profile, ShaderCode::Stage& stage)
{
	static const char* vertex[] = { "vs_1_1", "vs_2_0", "vs_2_a", "vs_2_sw", "vs_3_0" };
	static const char* pixel[] = { "ps_2_0", "ps_2_a", "ps_2_b", "ps_3_0" };
	for (const char* p : vertex)
		if (profile == p)
		{
			stage = ShaderCode::Vertex;
			return true;
		}
	for (const char* p : pixel)
		if (profile == p)
		{
			stage = ShaderCode::Pixel;
			return true;
		}
	return false;
}

// An untyped `sampler` read with texCUBE or tex3D would compile as a 2D lookup:
// give it the type its lookups ask for.
std::string typeUntypedSamplers(const std::string& source)
{
	std::string result = source;
	// Whitespace must follow the word, so sampler2D and other typed declarations are left alone.
	std::regex declaration(R"(\bsampler(\s+)([A-Za-z_]\w*))");
	std::vector<std::pair<std::size_t, std::string>> edits;
	for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration); it != std::sregex_iterator(); ++it)
	{
		// The decision rests on the name as first argument of a lookup anywhere in the source:
		// with texCUBE(env, d), "sampler env" becomes "samplerCUBE env". A cube lookup is looked
		// for first, and a sampler with neither kind of lookup stays untyped.
		const std::string name = (*it)[2].str();
		std::string type;
		if (std::regex_search(source, std::regex(R"(\btexCUBE(lod|bias|proj|grad)?\s*\(\s*)" + name + R"(\b)")))
			type = "samplerCUBE";
		else if (std::regex_search(source, std::regex(R"(\btex3D(lod|bias|proj|grad)?\s*\(\s*)" + name + R"(\b)")))
			type = "sampler3D";
		if (!type.empty())
			edits.emplace_back(std::size_t(it->position(0)), type);
	}
	// Working from the last edit to the first keeps the earlier offsets valid, since each
	// replacement changes the length of the text behind it. The 7 is the length of "sampler".
	for (auto e = edits.rbegin(); e != edits.rend(); ++e)
		result.replace(e->first, 7, e->second);
	return result;
}

// Words glslang's HLSL front end reserves (later shader models' types, modifiers and
// primitives) that Direct3D 9's compiler takes as plain identifiers. Stored shader graphs
// name uniforms after such words ("point", "linear", "texture" ...).
const char* const ReservedWords[] = {
	"AppendStructuredBuffer", "Buffer", "ByteAddressBuffer", "ConstantBuffer", "ConsumeStructuredBuffer", "InputPatch",
	"LineStream", "OutputPatch", "PointStream", "RWBuffer", "RWByteAddressBuffer", "RWStructuredBuffer", "RWTexture1D",
	"RWTexture1DArray", "RWTexture2D", "RWTexture2DArray", "RWTexture3D", "SamplerComparisonState", "SamplerState",
	"StructuredBuffer", "SubpassInput", "SubpassInputMS", "Texture1D", "Texture1DArray", "Texture2D", "Texture2DArray",
	"Texture2DMS", "Texture2DMSArray", "Texture3D", "TextureCube", "TextureCubeArray", "TriangleStream", "cbuffer",
	"centroid", "dword", "globallycoherent", "groupshared", "line", "lineadj", "linear", "min10float", "min12int",
	"min16float", "min16int", "min16uint", "nointerpolation", "noperspective", "packoffset", "point", "precise",
	"sample", "sampler_state", "snorm", "tbuffer", "texture", "triangle", "triangleadj", "unorm",
};

// Has to be unlikely in shader source, because originalNames() replaces it wherever it stands in
// front of a renamed word.
const char* const RenamePrefix = "_k_w_";

/*! Renames the reserved words that the source declares as identifiers ("float point;",
 * "uniform float4 linear : register(c3);"): every use of such a word that is not followed by
 * a further name, so that a word used as a type or modifier keeps its meaning. Answers the
 * words renamed, for mapping names back.
 */
std::string renameReservedWords(const std::string& source, std::vector<std::string>& renamed)
{
	std::string result = source;
	for (const char* word : ReservedWords)
	{
		// A cheap substring test that spares building two regular expressions for each word that
		// does not occur.
		if (result.find(word) == std::string::npos)
			continue;
		const std::string w = word;
		// A declaration is recognised by its shape: an identifier, the word, then a character that
		// can follow a declared name. "float point;" matches, "linear float2 uv" does not.
		std::regex declared(R"(\b[A-Za-z_]\w*\s+)" + w + R"(\s*[;:=,\[\)])");
		if (!std::regex_search(result, declared))
			continue;
		// "float point; x = point * 2;" becomes "float _k_w_point; x = _k_w_point * 2;", while
		// "point VertexIn v" keeps its modifier because a name follows. The underscore before a
		// renamed word is a word character, so the leading boundary fails there and nothing is
		// renamed twice.
		std::regex use(R"(\b)" + w + R"(\b(?!\s*[A-Za-z_]))");
		result = std::regex_replace(result, use, RenamePrefix + w);
		renamed.push_back(w);
	}
	return result;
}

// A renamed word back as the source wrote it.
std::string originalName(const std::string& name, const std::vector<std::string>& renamed)
{
	const std::size_t prefix = std::strlen(RenamePrefix);
	// The prefix alone is not enough: a name that the source itself spelled this way is not in the
	// list and stays as it is.
	if (name.compare(0, prefix, RenamePrefix) == 0 &&
		std::find(renamed.begin(), renamed.end(), name.substr(prefix)) != renamed.end())
		return name.substr(prefix);
	return name;
}

// Compiler messages name the words as the source wrote them.
std::string originalNames(std::string text, const std::vector<std::string>& renamed)
{
	for (const std::string& w : renamed)
	{
		// The search resumes after the restored word. Where one word begins another the result is
		// still right: taking the prefix off "_k_w_line" inside "_k_w_linear" leaves "linear".
		const std::string from = RenamePrefix + w;
		for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + w.size()))
			text.replace(at, from.size(), w);
	}
	return text;
}

// Instructions inside function bodies, as an estimate of the instruction slots.
DWORD countInstructions(const std::vector<unsigned>& spirv)
{
	DWORD count = 0;
	bool inFunction = false;
	// A SPIR-V module starts with a five-word header. After it, the first word of each instruction
	// holds its length in words in the upper half and its opcode in the lower, so 0x0005003D is
	// opcode 61 and five words long.
	for (std::size_t i = 5; i < spirv.size();)
	{
		unsigned words = spirv[i] >> 16;
		unsigned op = spirv[i] & 0xFFFF;
		// A length of zero would keep the loop on the same word forever.
		if (words == 0)
			break;
		if (op == 54) // OpFunction
			inFunction = true;
		else if (op == 56) // OpFunctionEnd
			inFunction = false;
		else if (inFunction && op != 55 && op != 248 && op != 59 && op != 8 && op != 317 && op != 246 && op != 247)
			++count; // not OpFunctionParameter, OpLabel, OpVariable, OpLine, OpNoLine, OpLoopMerge, OpSelectionMerge
		i += words;
	}
	return count;
}

// One stage input or output that the generated main has to connect. Either isVarying is set and
// slot gives the location, or builtin tells which special value it stands for.
struct Interface
{
	std::string name;     // name given in the GLSL
	std::string builtin;  // how the epilogue/prologue fills or reads it
	DWORD slot = 0;
	bool isVarying = false;
};

// Replaces the in/out declaration of name by a private global of the same type; answers the type.
bool privatize(std::string& glsl, const std::string& name, std::string& type)
{
	// Whatever precedes in or out on the line, such as a layout qualifier, goes too:
	// "layout(location = 0) in vec3 _k_i2;" becomes "vec3 _k_i2;". The semicolon after the name
	// keeps _k_i1 from matching _k_i12.
	std::regex line(R"((^|\n)[^\n;]*\b(in|out)\s+(\w+)\s+)" + name + R"(\s*;)");
	std::smatch m;
	// No such declaration in the generated text; callers then leave the variable out of the new
	// main.
	if (!std::regex_search(glsl, m, line))
		return false;
	type = m[3].str();
	// The newline caught by the first group stays in place, so the previous line is not joined to
	// this one.
	std::size_t start = std::size_t(m.position(0)) + m[1].length();
	std::size_t end = std::size_t(m.position(0)) + std::size_t(m.length(0));
	glsl.replace(start, end - start, type + " " + name + ";");
	return true;
}

// Varyings cross between the stages as vec4 whatever the shader declared, so the two sides may
// differ in width. Missing components become 0, 0, 1, as Direct3D fills them: a vec2 t is passed
// as vec4(t, 0.0, 1.0).
std::string widen(const std::string& type, const std::string& value)
{
	if (type == "float")
		return "vec4(" + value + ", 0.0, 0.0, 1.0)";
	if (type == "vec2")
		return "vec4(" + value + ", 0.0, 1.0)";
	if (type == "vec3")
		return "vec4(" + value + ", 1.0)";
	return value;
}

// The counterpart of widen() for the receiving side: a vec2 takes the .xy of the vec4. Other types
// than the three named get the value unchanged.
std::string narrow(const std::string& type, const std::string& value)
{
	if (type == "float")
		return value + ".x";
	if (type == "vec2")
		return value + ".xy";
	if (type == "vec3")
		return value + ".xyz";
	return value;
}

// Owns everything SPIRV-Cross hands out through it, including the compiler, the resource lists and
// the generated source. Text that must outlive translate() therefore has to be copied into a
// std::string.
class SpvcContext
{
public:
	SpvcContext() { spvc_context_create(&m_context); }
	~SpvcContext() { spvc_context_destroy(m_context); }
	spvc_context get() const { return m_context; }
	std::string error() const { return spvc_context_get_last_error_string(m_context); }

private:
	spvc_context m_context = nullptr;
};

// Fills the tables and the GLSL of code, whose stage must already be set. On failure it sets
// errors and may leave code partly filled, which is why compile() passes a local object.
bool translate(const std::vector<unsigned>& spirv, const std::vector<std::string>& renamed, ShaderCode& code, std::string& errors)
{
	SpvcContext context;
	spvc_parsed_ir ir = nullptr;
	spvc_compiler compiler = nullptr;
	if (spvc_context_parse_spirv(context.get(), spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
		spvc_context_create_compiler(context.get(), SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) != SPVC_SUCCESS)
	{
		errors = "shader translation failed; " + context.error();
		return false;
	}
	spvc_resources resources = nullptr;
	if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS)
	{
		errors = "shader translation failed; " + context.error();
		return false;
	}
	const bool vertex = code.stage == ShaderCode::Vertex;
	const spvc_reflected_resource* list = nullptr;
	std::size_t count = 0;

	// Constants: the global block, one register per 16 bytes.
	spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
	// glslang gathers loose global uniforms in one block, so a second block can only come from a
	// constant buffer declared in the source.
	if (count > 1)
	{
		errors = "constant buffers are not supported; declare global uniforms only";
		return false;
	}
	for (std::size_t b = 0; b < count; ++b)
	{
		spvc_type block = spvc_compiler_get_type_handle(compiler, list[b].base_type_id);
		// Marks the members that the code really reads; the others take up registers but stay out
		// of the table.
		std::vector<bool> active(spvc_type_get_num_member_types(block), false);
		const spvc_buffer_range* ranges = nullptr;
		std::size_t rangeCount = 0;
		spvc_compiler_get_active_buffer_ranges(compiler, list[b].id, &ranges, &rangeCount);
		for (std::size_t r = 0; r < rangeCount; ++r)
			if (ranges[r].index < active.size())
				active[ranges[r].index] = true;

		for (unsigned m = 0; m < active.size(); ++m)
		{
			spvc_type member = spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(block, m));
			const char* memberName = spvc_compiler_get_member_name(compiler, list[b].base_type_id, m);
			std::string name = originalName(memberName ? memberName : "", renamed);
			unsigned offset = 0;
			spvc_compiler_type_struct_member_offset(compiler, block, m, &offset);
			// The type and offset checks come before the test for use, so even an unused int
			// constant makes the compile fail.
			if (spvc_type_get_basetype(member) != SPVC_BASETYPE_FP32)
			{
				errors = "constant '" + name + "': only float constants are supported";
				return false;
			}
			// Each constant must begin on a register. In "float a; float b;" the second one packs
			// in at offset 4 and is refused, unless it is given a register of its own.
			if (offset % 16)
			{
				errors = "constant '" + name + "' needs an explicit register (register(cN))";
				return false;
			}
			if (!active[m])
				continue; // the Direct3D 9 compiler leaves unused constants out of the table
			ShaderConstant c;
			c.name = name;
			c.registerSet = D3DXRS_FLOAT4;
			// Registers are 16 bytes wide, so offset 48 is c3.
			c.registerIndex = offset / 16;
			c.parameterType = D3DXPT_FLOAT;
			unsigned columns = spvc_type_get_columns(member);
			unsigned vecSize = spvc_type_get_vector_size(member);
			c.elements = 1;
			// Nested arrays count as one flat array: [2][3] gives 6 elements. Without dimensions
			// the count stays 1.
			for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(member); ++d)
				c.elements *= spvc_type_get_array_dimension(member, d);
			DWORD perElement;
			if (columns > 1)
			{
				// HLSL floatRxC arrives as R SPIR-V columns of C components; HLSL's
				// column_major (the default) shows as the RowMajor decoration.
				c.rows = columns;
				c.columns = vecSize;
				bool columnMajor = spvc_compiler_has_member_decoration(compiler, list[b].base_type_id, m, SpvDecorationRowMajor);
				c.parameterClass = columnMajor ? D3DXPC_MATRIX_COLUMNS : D3DXPC_MATRIX_ROWS;
				// A column-major float4x3 has 4 rows and 3 columns and takes 3 registers, one per
				// column; row-major it takes 4.
				perElement = columnMajor ? c.columns : c.rows;
			}
			else
			{
				c.rows = 1;
				c.columns = vecSize;
				c.parameterClass = vecSize > 1 ? D3DXPC_VECTOR : D3DXPC_SCALAR;
				perElement = 1;
			}
			// Registers count whole vec4 slots, bytes only the components. An array of 10
			// column-major float4x3 takes 30 registers, but 4 * 3 * 10 * 4 = 480 bytes.
			c.registerCount = perElement * c.elements;
			c.bytes = c.rows * c.columns * c.elements * 4;
			code.constants.push_back(c);
		}
		std::size_t size = 0;
		spvc_compiler_get_declared_struct_size(compiler, block, &size);
		// Measured over the whole block, unused members and gaps included, because the flattened
		// array spans them too. A block of 100 bytes rounds up to 7 registers.
		code.registerCount = DWORD((size + 15) / 16);
		const char* fileName = vertex ? "_k_vc" : "_k_pc";
		// Flattening turns the block into a plain vec4 array with one element per register. Naming
		// both the variable and its type gives that array a fixed name for each stage, whatever
		// the source was called.
		spvc_compiler_set_name(compiler, list[b].id, fileName);
		spvc_compiler_set_name(compiler, list[b].base_type_id, fileName);
		spvc_compiler_flatten_buffer_block(compiler, list[b].id);
	}
	// The same limits as in ShaderCode::read(), so that stored code is not refused later for its
	// register count.
	if (code.registerCount > (vertex ? 256u : 224u))
	{
		errors = "constant registers beyond the last register of the stage";
		return false;
	}

	// Samplers: sN as in the source; vertex samplers on units of their own.
	std::size_t separate = 0;
	spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, &list, &separate);
	if (separate)
	{
		errors = "texture objects are not supported; use sampler2D, samplerCUBE or sampler3D";
		return false;
	}
	spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
	for (std::size_t i = 0; i < count; ++i)
	{
		spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].type_id);
		// The tables hold one register and one unit per sampler, which leaves no place for an
		// array.
		if (spvc_type_get_num_array_dimensions(type) != 0)
		{
			errors = std::string("sampler arrays are not supported: ") + list[i].name;
			return false;
		}
		ShaderSampler s;
		// The binding comes from register(sN) or, without one, from the automatic mapping that
		// compile() switches on.
		s.registerIndex = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
		// ShaderCode::read() checks this sum again, with 16 as the vertex base, so the two places
		// have to agree.
		s.unit = s.registerIndex + (vertex ? ShaderCompiler::VertexSamplerUnitBase : 0);
		switch (spvc_type_get_image_dimension(type))
		{
		case SpvDimCube: s.type = D3DXPT_SAMPLERCUBE; break;
		case SpvDim3D: s.type = D3DXPT_SAMPLER3D; break;
		default: s.type = D3DXPT_SAMPLER2D; break;
		}
		if (s.registerIndex >= (vertex ? 8u : 16u))
		{
			errors = std::string("sampler register out of range: ") + list[i].name;
			return false;
		}
		// Makes the unit part of the GLSL as a layout binding, so nothing has to assign it after
		// linking.
		spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationBinding, s.unit);
		code.samplers.push_back(s);
		// Samplers are also entered in the constant table, where callers find their register by
		// name.
		ShaderConstant c;
		c.name = originalName(list[i].name, renamed);
		c.registerSet = D3DXRS_SAMPLER;
		c.registerIndex = s.registerIndex;
		c.registerCount = 1;
		c.parameterClass = D3DXPC_OBJECT;
		c.parameterType = s.type;
		c.rows = 1;
		c.columns = 1;
		c.elements = 1;
		c.bytes = 4;
		code.constants.push_back(c);
	}
	// Orders the sampler table by register; the constant table keeps the order in which entries
	// were found.
	std::sort(code.samplers.begin(), code.samplers.end(),
		[](const ShaderSampler& a, const ShaderSampler& b) { return a.registerIndex < b.registerIndex; });

	// Stage inputs and outputs by semantic.
	std::vector<Interface> interfaces;
	auto semanticOf = [&](const spvc_reflected_resource& r, std::string& name, DWORD& index) {
		// This decoration is present only because compile() asks for the HLSL functionality
		// extension. Without a semantic the name becomes empty, which the lookups below report as
		// unknown.
		const char* s = spvc_compiler_get_decoration_string(compiler, r.id, SpvDecorationHlslSemanticGOOGLE);
		splitSemantic(s ? s : "", name, index);
	};
	spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
	for (std::size_t i = 0; i < count; ++i)
	{
		std::string semantic;
		DWORD index;
		semanticOf(list[i], semantic, index);
		if (vertex)
		{
			ShaderInput input;
			if (!usageOf(semantic, input.usage))
			{
				errors = "unknown vertex input semantic '" + semantic + "'";
				return false;
			}
			input.usageIndex = index;
			// Locations are handed out densely in list order and recorded next to the semantic, so
			// vertex data has to be matched by usage and index, not by location. The declaration
			// itself stays as translated, and no Interface is needed.
			input.location = DWORD(code.inputs.size());
			spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationLocation, input.location);
			code.inputs.push_back(input);
			continue;
		}
		Interface in;
		if (semantic == "VPOS" || semantic == "SV_POSITION")
		{
			in.name = "_k_vpos";
			in.builtin = "vpos";
		}
		else if (semantic == "VFACE" || semantic == "SV_ISFRONTFACE")
		{
			in.name = "_k_vface";
			in.builtin = "vface";
		}
		else if (varyingSlot(semantic, index, in.slot))
		{
			// The fixed name lets privatize() find the declaration in the generated text, and the
			// slot in it keeps names distinct.
			in.name = "_k_i" + std::to_string(in.slot);
			in.isVarying = true;
		}
		else
		{
			errors = "unknown pixel input semantic '" + semantic + "'";
			return false;
		}
		spvc_compiler_set_name(compiler, list[i].id, in.name.c_str());
		interfaces.push_back(in);
	}
	spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
	for (std::size_t i = 0; i < count; ++i)
	{
		std::string semantic;
		DWORD index;
		semanticOf(list[i], semantic, index);
		Interface out;
		if (vertex)
		{
			if (semantic == "POSITION" || semantic == "SV_POSITION")
			{
				out.name = "_k_pos";
				out.builtin = "position";
			}
			else if (varyingSlot(semantic, index, out.slot))
			{
				out.name = "_k_o" + std::to_string(out.slot);
				out.isVarying = true;
			}
			else
			{
				errors = "unknown vertex output semantic '" + semantic + "'";
				return false;
			}
		}
		else
		{
			if (semantic == "COLOR" || semantic == "SV_TARGET")
			{
				// Four colour outputs are allowed, and each gets its index as location. Only
				// COLOR0 gets a fixed name, since the alpha test in the new main reads it; the
				// others need nothing more.
				if (index >= 4)
				{
					errors = "pixel output beyond COLOR3";
					return false;
				}
				spvc_compiler_set_decoration(compiler, list[i].id, SpvDecorationLocation, index);
				if (index != 0)
					continue;
				out.name = "_k_c0";
				out.builtin = "color";
				spvc_compiler_set_name(compiler, list[i].id, out.name.c_str());
				interfaces.push_back(out);
				continue;
			}
			if (semantic == "DEPTH" || semantic == "SV_DEPTH")
			{
				out.name = "_k_depth";
				out.builtin = "depth";
			}
			else
			{
				errors = "unknown pixel output semantic '" + semantic + "'";
				return false;
			}
		}
		spvc_compiler_set_name(compiler, list[i].id, out.name.c_str());
		interfaces.push_back(out);
	}

	spvc_compiler_options options = nullptr;
	spvc_compiler_create_compiler_options(compiler, &options);
	// The target is desktop OpenGL, so Vulkan semantics are off: the result must not contain
	// descriptor sets, which plain GLSL does not know.
	spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
	spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
	spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
	spvc_compiler_install_compiler_options(compiler, options);
	const char* source = nullptr;
	if (spvc_compiler_compile(compiler, &source) != SPVC_SUCCESS)
	{
		errors = "shader translation failed; " + context.error();
		return false;
	}
	std::string glsl = source;

	// Wrap the translated main with the prologue and epilogue described in the header.
	std::size_t mainAt = glsl.find("void main()");
	if (mainAt == std::string::npos)
	{
		errors = "shader translation failed; no main function";
		return false;
	}
	// The shader's own main becomes an ordinary function, which the main appended at the end
	// calls. The 11 is the length of "void main()".
	glsl.replace(mainAt, 11, "void _k_main()");

	std::ostringstream head;
	std::ostringstream body;
	if (vertex)
	{
		// A separable vertex program has to redeclare the built-in output block before it writes
		// to gl_Position.
		head << "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; };\n";
		head << "uniform vec4 _k_posFixup;\n";
		body << "    _k_main();\n";
		// The shader has written to private globals by now, so the outputs are copied after
		// _k_main(): a float2 TEXCOORD1 turns into "_k_v1 = vec4(_k_o1, 0.0, 1.0);".
		for (const Interface& i : interfaces)
		{
			std::string type;
			if (!privatize(glsl, i.name, type))
				continue;
			if (i.isVarying)
			{
				std::string v = "_k_v" + std::to_string(i.slot);
				head << "layout(location = " << i.slot << ") out vec4 " << v << ";\n";
				body << "    " << v << " = " << widen(type, i.name) << ";\n";
			}
			else if (i.builtin == "position")
				body << "    gl_Position = " << widen(type, i.name) << ";\n";
		}
		// Multiplying by w cancels the later perspective divide, so the shift is the same at every
		// depth. With x = 2, w = 4 and a shift of 0.01, (2 + 0.04) / 4 = 0.51, which is 0.5 +
		// 0.01.
		body << "    gl_Position.xy += _k_posFixup.xy * gl_Position.w;\n";
	}
	else
	{
		head << "uniform vec4 _k_alphaTest;\n";
		bool hasColor = false;
		for (const Interface& i : interfaces)
		{
			// The colour stays a real output that the shader writes directly; it is only noted
			// here for the alpha test.
			if (i.builtin == "color")
			{
				hasColor = true;
				continue;
			}
			std::string type;
			if (!privatize(glsl, i.name, type))
				continue;
			// Inputs are loaded before _k_main() runs. The pixel position loses its half, since
			// gl_FragCoord names the pixel centre: 10.5 becomes 10, the whole number Direct3D 9
			// gives. Facing becomes 1.0 for front and -1.0 for back.
			if (i.isVarying)
			{
				std::string v = "_k_v" + std::to_string(i.slot);
				head << "layout(location = " << i.slot << ") in vec4 " << v << ";\n";
				body << "    " << i.name << " = " << narrow(type, v) << ";\n";
			}
			else if (i.builtin == "vpos")
				body << "    " << i.name << " = " << narrow(type, "vec4(gl_FragCoord.xy - vec2(0.5), 0.0, 0.0)") << ";\n";
			else if (i.builtin == "vface")
				body << "    " << i.name << " = " << (type == "float" ? "" : type) << "(gl_FrontFacing ? 1.0 : -1.0);\n";
		}
		body << "    _k_main();\n";
		for (const Interface& i : interfaces)
		{
			std::string type;
			if (i.builtin == "depth" && privatize(glsl, i.name, type))
				body << "    gl_FragDepth = " << narrow(type, "vec4(" + i.name + ")") << ";\n";
		}
		// Emitted only when the shader writes COLOR0. Alpha 0.5 becomes floor(127.5 + 0.5) = 128,
		// so function 5 passes it against reference 127 and discards it against 128. Functions 0
		// and 8 let everything through; 1 matches no term and discards every pixel.
		if (hasColor)
		{
			// Direct3D 9's alpha test compares 8-bit alpha with the reference (0 to 255).
			body << "    int f = int(_k_alphaTest.x);\n"
					"    float a = floor(clamp(_k_c0.a, 0.0, 1.0) * 255.0 + 0.5);\n"
					"    float r = _k_alphaTest.y;\n"
					"    bool pass = f == 0 || f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||\n"
					"        (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);\n"
					"    if (!pass)\n"
					"        discard;\n";
		}
	}
	// The #version line must stay first in GLSL, so the new declarations go right behind it. The
	// new main goes to the very end, where everything it uses has been declared.
	std::size_t afterVersion = glsl.find('\n') + 1;
	glsl.insert(afterVersion, head.str());
	glsl += "void main()\n{\n" + body.str() + "}\n";
	code.glsl = glsl;
	return true;
}

}

// Assigns code only when every stage has succeeded; on failure it stays as the caller passed it,
// and errors says why.
bool ShaderCompiler::compile(const std::string& source, const std::vector<std::pair<std::string, std::string>>& defines,
	const std::string& entry, const std::string& profile, bool optimize, ShaderCode& code, std::string& errors)
{
	ShaderCode result;
	if (!parseProfile(profile, result.stage))
	{
		errors = "error: invalid profile '" + profile + "'";
		return false;
	}
	result.profile = profile;
	if (entry.empty())
	{
		errors = "error: no entry point";
		return false;
	}

	// Held until return, so the SPIRV-Cross part and the clean-up of the glslang objects are
	// covered as well.
	std::lock_guard lock(g_compileMutex);
	initializeGlslang();
	// The macros reach glslang apart from the source, so the two text passes below do not see
	// them: a sampler declared or looked up through a macro is judged by its unexpanded text.
	std::string preamble;
	for (const auto& d : defines)
		preamble += "#define " + d.first + " " + d.second + "\n";
	std::vector<std::string> renamed;
	// Both passes replace words in place and add no line breaks, so line numbers in messages still
	// fit the source.
	std::string text = renameReservedWords(typeUntypedSamplers(source), renamed);

	EShLanguage language = result.stage == ShaderCode::Vertex ? EShLangVertex : EShLangFragment;
	glslang::TShader shader(language);
	const char* strings[] = { text.c_str() };
	const int lengths[] = { int(text.size()) };
	const char* names[] = { "hlsl" };
	shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
	shader.setPreamble(preamble.c_str());
	shader.setEntryPoint(entry.c_str());
	shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
	shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
	shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
	// Adds the decorations that carry each input's and output's semantic into the SPIR-V;
	// translate() depends on them.
	shader.setEnvTargetHlslFunctionality1();
	shader.setHlslIoMapping(true);
	shader.setAutoMapBindings(true);
	// The Direct3D 9 flag accepts the old sampler types and lookups. HLSL offsets lay the globals
	// out by HLSL's packing rules, so that offset / 16 in translate() is the register.
	EShMessages messages = EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules | EShMsgHlslDX9Compatible | EShMsgHlslOffsets);
	if (!shader.parse(GetDefaultResources(), 100, false, messages))
	{
		errors = originalNames(shader.getInfoLog(), renamed);
		return false;
	}
	// The program keeps a pointer to the shader. Declared after it, the program is destroyed
	// first, as glslang requires.
	glslang::TProgram program;
	program.addShader(&shader);
	// mapIO() settles the automatic sampler bindings and has to run before the SPIR-V is
	// generated, since translate() reads them from there.
	if (!program.link(messages) || !program.mapIO())
	{
		errors = originalNames(program.getInfoLog(), renamed);
		return false;
	}
	std::vector<unsigned> spirv;
	spv::SpvBuildLogger logger;
	glslang::SpvOptions spvOptions;
	spvOptions.disableOptimizer = !optimize;
	glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &logger, &spvOptions);
	if (spirv.empty())
	{
		errors = "shader translation failed; " + logger.getAllMessages();
		return false;
	}
	// Counted on the SPIR-V as generated, so the estimate can change with the optimize setting.
	result.instructionSlots = countInstructions(spirv);
	if (!translate(spirv, renamed, result, errors))
	{
		// Some of these messages contain names straight from the translated code; those already
		// mapped back contain no prefix and pass unchanged.
		errors = originalNames(errors, renamed);
		return false;
	}
	code = std::move(result);
	return true;
}

// Prints the tables as comments ahead of the GLSL. A four-register constant named world at c0
// reads "world c0 4"; a sampler shows its register alone, as in "diffuse s1".
std::string ShaderCompiler::disassemble(const ShaderCode& code)
{
	std::ostringstream out;
	out << "//\n// " << code.profile << ", translated to GLSL 4.50\n//\n";
	for (const ShaderConstant& c : code.constants)
	{
		out << "//   " << c.name << " " << (c.registerSet == D3DXRS_SAMPLER ? "s" : "c") << c.registerIndex;
		if (c.registerSet != D3DXRS_SAMPLER)
			out << " " << c.registerCount;
		out << "\n";
	}
	out << "//\n// approximately " << code.instructionSlots << " instruction slots used\n\n" << code.glsl;
	return out.str();
}

}
