/*
 * Checks the shader graph's node types from outside: which types are registered, which pins they
 * expose, and what their members hold after being read and written. Most tests build a small XML
 * document through readNode, or create a node by name through TypeInfo, and then compare getters,
 * pin lists or summary text with literal expectations. The table NodeTypes drives both the
 * registration test and the round-trip test, so a new node type has to be entered there to be
 * covered. Null results matter throughout: a failed read is checked before the node is used, and
 * in one case it is the expected outcome.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Core/Rtti/TypeInfo.h"
#include "Render/Shader/Clamp.h"
#include "Render/Shader/Color.h"
#include "Render/Shader/Conditional.h"
#include "Render/Shader/Discard.h"
#include "Render/Shader/ImmutableNode.h"
#include "Render/Shader/IndexedUniform.h"
#include "Render/Shader/InputPort.h"
#include "Render/Shader/Log.h"
#include "Render/Shader/PixelOutput.h"
#include "Render/Shader/Sampler.h"
#include "Render/Shader/Switch.h"
#include "Render/Shader/Texture.h"
#include "Render/Shader/Vector.h"
#include "Render/Shader/VertexInput.h"
#include "Render/Shader/VertexOutput.h"
#include "ShaderGraphTestSupport.h"

namespace korvane::render::test
{
namespace
{

// One expected registration. The type is looked up under "korvane.render." plus the name, so the
// table holds the bare name.
struct Catalogue
{
	const char* name;
	int32_t version;
};

// The 59 node types with their versions; Switch alone derives from Node directly.
const Catalogue NodeTypes[] = {
	{ "Abs", 0 }, { "Add", 0 }, { "ArcusCos", 0 }, { "ArcusTan", 0 }, { "Branch", 0 }, { "Clamp", 0 }, { "Color", 0 },
	{ "Comment", 0 }, { "Conditional", 1 }, { "Cos", 0 }, { "Cross", 0 }, { "Derivative", 0 }, { "Discard", 0 }, { "Div", 0 },
	{ "Dot", 0 }, { "Exp", 0 }, { "Fraction", 0 }, { "FragmentPosition", 0 }, { "IndexedUniform", 0 }, { "InputPort", 1 },
	{ "Interpolator", 0 }, { "Iterate", 0 }, { "Length", 0 }, { "Lerp", 0 }, { "Log", 0 }, { "Matrix", 0 }, { "Max", 0 },
	{ "Min", 0 }, { "MixIn", 0 }, { "MixOut", 0 }, { "Mul", 0 }, { "MulAdd", 0 }, { "Neg", 0 }, { "Normalize", 0 },
	{ "OutputPort", 0 }, { "PixelOutput", 2 }, { "Platform", 0 }, { "Polynomial", 0 }, { "Pow", 0 }, { "Reflect", 0 },
	{ "Sampler", 0 }, { "Scalar", 0 }, { "Sign", 0 }, { "Sin", 0 }, { "Sqrt", 0 }, { "Sub", 0 }, { "Sum", 0 }, { "Switch", 1 },
	{ "Swizzle", 0 }, { "Tan", 0 }, { "TargetSize", 0 }, { "Texture", 0 }, { "Transform", 0 }, { "Transpose", 0 },
	{ "Type", 0 }, { "Uniform", 0 }, { "Vector", 0 }, { "VertexInput", 0 }, { "VertexOutput", 1 },
};

// Widens char by char without decoding, which is right for ASCII alone. A UTF-8 name with a
// multi-byte character would come out as several wrong wide characters.
std::wstring wide(const std::string& text)
{
	return std::wstring(text.begin(), text.end());
}

// A node read from an XML document of its own, stored at the given version.
template <typename T>
Ref<T> readNode(const std::string& type, int32_t version, const std::string& members)
{
	std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<object type=\"korvane.render." + type + "\"";
	// Version 0 is expressed by leaving the attribute out, so the tests of old data also cover a
	// document that carries no version at all. For "Switch" at 1 the root becomes <object
	// type="korvane.render.Switch" version="1">.
	if (version > 0)
		document += " version=\"" + std::to_string(version) + "\"";
	document += ">" + members + "</object>\n";
	return checkedCast<T>(readXml(document));
}

// Pin names, optional inputs marked with "?", for comparing nodes.
std::vector<std::wstring> pinNames(const Node& node)
{
	// Inputs come first, then a "|" entry, then outputs, all in pin index order. The separator
	// keeps an input from being mistaken for an output: a node with pins Input and Output gives
	// Input, |, Output, and a node with no pins still gives the single entry "|".
	std::vector<std::wstring> names;
	for (int32_t i = 0; i < node.getInputPinCount(); ++i)
		names.push_back(node.getInputPin(i)->getName() + (node.getInputPin(i)->isOptional() ? L"?" : L""));
	names.push_back(L"|");
	for (int32_t i = 0; i < node.getOutputPinCount(); ++i)
		names.push_back(node.getOutputPin(i)->getName());
	return names;
}

}

// Compares the registry with the table in both directions: the count fails if a creatable type is
// missing from the table, and the lookups fail if a table entry is not registered.
TEST(NodeTest, NodeTypesAreRegisteredAsTheCatalogueGives)
{
	std::vector<const TypeInfo*> registered;
	TypeInfo::findAllOf(Node::getClassTypeInfo(), registered);
	std::set<std::wstring> creatable;
	for (const TypeInfo* type : registered)
	{
		// Types without an instance factory, such as Node and ImmutableNode, cannot be created and
		// would otherwise raise the count above the table's 59 entries.
		if (type->getInstanceFactory())
			creatable.insert(type->getName());
	}
	EXPECT_EQ(creatable.size(), 59u);

	for (const Catalogue& c : NodeTypes)
	{
		SCOPED_TRACE(c.name);
		const TypeInfo* type = TypeInfo::find(L"korvane.render." + wide(c.name));
		// An assertion that ends the test, because the lines after it dereference the pointer.
		ASSERT_NE(type, nullptr);
		EXPECT_EQ(type->getVersion(), c.version);
		EXPECT_NE(type->getInstanceFactory(), nullptr);
		EXPECT_FALSE(type->isEditable());
		// The base is compared by address and is the immediate one, so putting another class
		// between a node type and ImmutableNode fails here even though the node would still derive
		// from it.
		const TypeInfo& base = std::string(c.name) == "Switch" ? Node::getClassTypeInfo() : ImmutableNode::getClassTypeInfo();
		EXPECT_EQ(type->getBase(), &base);
	}
	EXPECT_TRUE(ShaderGraph::getClassTypeInfo().isEditable());
	EXPECT_NE(ShaderGraph::getClassTypeInfo().getInstanceFactory(), nullptr);
	EXPECT_NE(Edge::getClassTypeInfo().getInstanceFactory(), nullptr);
	EXPECT_EQ(Node::getClassTypeInfo().getInstanceFactory(), nullptr);
	EXPECT_EQ(ImmutableNode::getClassTypeInfo().getInstanceFactory(), nullptr);
}

// Takes a default instance of each type in the table through the binary and the XML form.
TEST(NodeTest, EveryNodeKindReadsBackInBothFormsWithItsPins)
{
	for (const Catalogue& c : NodeTypes)
	{
		SCOPED_TRACE(c.name);
		Ref<Node> node = checkedCast<Node>(TypeInfo::createInstanceByName(L"korvane.render." + wide(c.name)));
		ASSERT_TRUE(node);

		const std::vector<uint8_t> bytes = writeBinary(node);
		ASSERT_FALSE(bytes.empty());
		Ref<Node> fromBinary = checkedCast<Node>(readBinary(bytes));
		ASSERT_TRUE(fromBinary);
		EXPECT_EQ(&fromBinary->getTypeInfo(), &node->getTypeInfo());
		EXPECT_EQ(pinNames(*fromBinary), pinNames(*node));
		EXPECT_EQ(fromBinary->getInformation(), node->getInformation());
		// Writing the copy again must give the same bytes. This catches a member that was lost or
		// changed but shows up in neither the pins nor the information text; the XML half does the
		// same with its text.
		EXPECT_EQ(writeBinary(fromBinary), bytes);

		const std::string text = writeXml(node);
		ASSERT_FALSE(text.empty());
		Ref<Node> fromXml = checkedCast<Node>(readXml(text));
		ASSERT_TRUE(fromXml);
		EXPECT_EQ(pinNames(*fromXml), pinNames(*node));
		EXPECT_EQ(writeXml(fromXml), text);
	}
}

// The comparison covers names, order and the optional mark, so renaming, reordering or making a
// pin optional all fail. The nodes are default instances, which is why Switch has just Select and
// Default here and no case pins.
TEST(NodeTest, PinTablesAreThoseStoredGraphsName)
{
	struct Case
	{
		const char* type;
		std::vector<std::wstring> pins;
	};
	const Case cases[] = {
		{ "Platform", { L"DX9?", L"DX9 Xbox360?", L"DX10?", L"DX11?", L"OpenGL?", L"OpenGL ES2?", L"GCM?", L"Software?", L"Other", L"|", L"Output" } },
		{ "Matrix", { L"XAxis?", L"YAxis?", L"ZAxis?", L"Translate?", L"|", L"Output" } },
		{ "MixOut", { L"Input", L"|", L"X", L"Y", L"Z", L"W" } },
		{ "Iterate", { L"Input", L"Initial?", L"|", L"N", L"Output" } },
		{ "Type", { L"Type", L"Scalar?", L"Vector?", L"Matrix?", L"Texture?", L"Default", L"|", L"Output" } },
		{ "Pow", { L"Exponent", L"Input", L"|", L"Output" } },
		{ "Sampler", { L"Texture", L"TexCoord", L"|", L"Output" } },
		{ "Comment", { L"|" } },
		{ "Switch", { L"Select", L"Default", L"|", L"Output" } },
	};
	for (const Case& c : cases)
	{
		Ref<Node> node = checkedCast<Node>(TypeInfo::createInstanceByName(L"korvane.render." + wide(c.type)));
		ASSERT_TRUE(node) << c.type;
		EXPECT_EQ(pinNames(*node), c.pins) << c.type;
	}
}

// Case pins follow the two fixed inputs in the order the cases are stored, not sorted by value: 3,
// -1, 7 gives "Case 3", "Case -1", "Case 7".
TEST(NodeTest, SwitchMakesOnePinPerCase)
{
	Ref<Switch> node = readNode<Switch>("Switch", 1, "<branch>BrDynamic</branch><cases><item>3</item><item>-1</item><item>7</item></cases>");
	ASSERT_TRUE(node);
	EXPECT_EQ(node->getBranch(), BrDynamic);
	EXPECT_EQ(pinNames(*node), (std::vector<std::wstring>{ L"Select", L"Default", L"Case 3", L"Case -1", L"Case 7", L"|", L"Output" }));
	// The output index is not a range check: 5 returns the same pin as 0, although the node
	// reports one output.
	EXPECT_EQ(node->getOutputPin(5), node->getOutputPin(0));

	Ref<Switch> twice = readNode<Switch>("Switch", 1, "<cases><item>5</item><item>5</item></cases>");
	ASSERT_TRUE(twice);
	// Equal cases are not merged. Two fixed pins plus two cases make 4, both case pins share a
	// name, and lookup by name finds the earlier one, at index 2.
	ASSERT_EQ(twice->getInputPinCount(), 4);
	EXPECT_EQ(twice->findInputPin(L"Case 5"), twice->getInputPin(2));

	// Version 0 has no "branch"; one in the data is not read.
	Ref<Switch> old = readNode<Switch>("Switch", 0, "<branch>BrStatic</branch><cases><item>2</item></cases>");
	ASSERT_TRUE(old);
	EXPECT_EQ(old->getBranch(), BrAuto);
	EXPECT_EQ(old->getCases(), std::vector<int32_t>{ 2 });
}

// Feeds version 0 documents that also contain members introduced later. The stored values differ
// from the defaults on purpose of the check: if such a member were read, its getter would no
// longer return the default.
TEST(NodeTest, OlderVersionsKeepTheDefaultsOfLaterMembers)
{
	Ref<PixelOutput> pixel = readNode<PixelOutput>("PixelOutput", 0,
		"<technique>Glow</technique><cullMode>CmNever</cullMode><alphaTestReference>7</alphaTestReference>"
		"<wireframe>true</wireframe><stencilEnable>true</stencilEnable><stencilMask>5</stencilMask>");
	ASSERT_TRUE(pixel);
	EXPECT_EQ(pixel->getTechnique(), L"Glow");
	EXPECT_EQ(pixel->getCullMode(), PixelOutput::CmNever);
	EXPECT_EQ(pixel->getAlphaTestReference(), 7);
	// Wireframe and the stencil members are ignored at version 0, while technique, cull mode and
	// alpha reference above are read. The mask therefore stays at all bits set instead of 5.
	EXPECT_FALSE(pixel->getWireframe());
	EXPECT_FALSE(pixel->getStencilEnable());
	EXPECT_EQ(pixel->getStencilMask(), 0xFFFFFFFFu);

	Ref<Conditional> only = readNode<Conditional>("Conditional", 0, "<operator>CoEqual</operator>");
	ASSERT_TRUE(only);
	EXPECT_EQ(only->getOperator(), CoEqual);
	// The same data with an extra "branch" in front: the element neither makes the read fail nor
	// disturbs the operator that follows it.
	Ref<Conditional> conditional = readNode<Conditional>("Conditional", 0, "<branch>BrStatic</branch><operator>CoEqual</operator>");
	ASSERT_TRUE(conditional);
	EXPECT_EQ(conditional->getBranch(), BrAuto);
	EXPECT_EQ(conditional->getOperator(), CoEqual);

	Ref<VertexOutput> vertex = readNode<VertexOutput>("VertexOutput", 0, "<technique>Shadow</technique>");
	ASSERT_TRUE(vertex);
	EXPECT_EQ(vertex->getTechnique(), L"Default");

	Ref<InputPort> port = readNode<InputPort>("InputPort", 0, "<name>In</name><connectable>false</connectable><optional>true</optional>");
	ASSERT_TRUE(port);
	EXPECT_EQ(port->getName(), L"In");
	EXPECT_TRUE(port->getConnectable());
	EXPECT_FALSE(port->getOptional());
}

TEST(NodeTest, ColorWriteMaskIsFourBooleans)
{
	Ref<PixelOutput> alpha = readNode<PixelOutput>("PixelOutput", 2,
		"<colorWriteMask><red>false</red><green>false</green><blue>false</blue><alpha>true</alpha></colorWriteMask>");
	ASSERT_TRUE(alpha);
	// Alpha alone is bit value 8. The default mask has the other three on and alpha off, which is
	// the 7 expected in the round-trip test further down.
	EXPECT_EQ(alpha->getColorWriteMask(), 8u);

	Ref<PixelOutput> fresh = new PixelOutput();
	const std::string text = writeXml(fresh);
	// The match includes CRLF line ends and two tabs of indentation, so a change in the XML
	// writer's layout fails here too.
	EXPECT_NE(text.find("<colorWriteMask>\r\n\t\t<red>true</red>\r\n\t\t<green>true</green>\r\n\t\t<blue>true</blue>\r\n\t\t<alpha>false</alpha>"),
		std::string::npos) << text;
}

// An enumerator the member does not accept leaves the default in place and reading goes on, as the
// length of 50 after the rejected type shows. Log is the exception: the whole read fails and
// yields null.
TEST(NodeTest, UnknownEnumeratorsKeepTheMemberExceptForLog)
{
	Ref<IndexedUniform> indexed = readNode<IndexedUniform>("IndexedUniform", 0,
		"<parameterName>Bones</parameterName><type>PtTexture</type><length>50</length>");
	ASSERT_TRUE(indexed);
	EXPECT_EQ(indexed->getType(), PtScalar);
	EXPECT_EQ(indexed->getLength(), 50);

	Ref<Discard> discard = readNode<Discard>("Discard", 0, "<operator>CoSometimes</operator>");
	ASSERT_TRUE(discard);
	EXPECT_EQ(discard->getOperator(), CoLess);

	EXPECT_FALSE(readNode<Log>("Log", 0, "<base>LbSeven</base>"));
	Ref<Log> two = readNode<Log>("Log", 0, "<base>LbTwo</base>");
	ASSERT_TRUE(two);
	EXPECT_EQ(two->getBase(), Log::LbTwo);
}

// An empty member string means the summary of the defaults. Numbers appear without trailing zeros
// and are rounded, so 0.1234567 becomes 0.123457, while types such as Switch and Add give an empty
// text.
TEST(NodeTest, InformationSummarisesTheSettings)
{
	struct Case
	{
		const char* type;
		int32_t version;
		const char* members;
		std::wstring information;
	};
	const Case cases[] = {
		{ "IndexedUniform", 0, "<parameterName>Bones</parameterName><length>50</length>", L"Bones[50]" },
		{ "Color", 0, "", L"0, 0, 0, 0" },
		{ "Color", 0, "<color>255, 0, 128, 7</color>", L"255, 0, 128, 7" },
		{ "Clamp", 0, "", L"0 - 1" },
		{ "Clamp", 0, "<min>-0.5</min><max>2.25</max>", L"-0.5 - 2.25" },
		{ "Log", 0, "<base>LbTen</base>", L"10" },
		{ "Log", 0, "<base>LbNatural</base>", L"e" },
		{ "Derivative", 0, "<axis>DaY</axis>", L"f'(y)" },
		{ "Conditional", 1, "<operator>CoNotEqual</operator>", L"<>" },
		{ "Discard", 0, "<operator>CoGreaterEqual</operator>", L">=" },
		{ "Iterate", 0, "<from>-2</from><to>5</to>", L"-2 -> 5" },
		{ "Sum", 0, "", L"0 -> 0" },
		{ "Swizzle", 0, "", L"xyzw" },
		{ "Scalar", 0, "<value>0.1234567</value>", L"0.123457" },
		{ "Vector", 0, "<value>1, -2, 0.5, 0</value>", L"1, -2, 0.5, 0" },
		{ "VertexInput", 0, "<name>Normal</name>", L"Normal" },
		{ "PixelOutput", 2, "", L"Default" },
		{ "Branch", 0, "<parameterName>Shadowed</parameterName>", L"Shadowed" },
		{ "Switch", 1, "<cases><item>1</item></cases>", L"" },
		{ "Add", 0, "", L"" },
	};
	// A Log built directly, with nothing read into it, reports the same text as one stored with
	// LbTen.
	EXPECT_EQ(Log().getInformation(), L"10");
	for (const Case& c : cases)
	{
		Ref<Node> node = readNode<Node>(c.type, c.version, c.members);
		ASSERT_TRUE(node) << c.type;
		EXPECT_EQ(node->getInformation(), c.information) << c.type;
	}
}

TEST(NodeTest, MembersSurviveBothFormsAndTheirDefaults)
{
	Ref<PixelOutput> pixel = readNode<PixelOutput>("PixelOutput", 2,
		"<technique>Glow</technique><cullMode>CmClockWise</cullMode><blendEnable>true</blendEnable>"
		"<blendOperation>BoMax</blendOperation><blendSource>BfDestinationAlpha</blendSource>"
		"<blendDestination>BfOneMinusSourceColor</blendDestination><depthEnable>false</depthEnable>"
		"<depthFunction>CfGreater</depthFunction><alphaTestEnable>true</alphaTestEnable>"
		"<alphaTestFunction>CfNotEqual</alphaTestFunction><alphaTestReference>-3</alphaTestReference>"
		"<wireframe>true</wireframe><stencilEnable>true</stencilEnable><stencilFail>SoDecrement</stencilFail>"
		"<stencilFunction>CfNever</stencilFunction><stencilReference>4000000000</stencilReference><stencilMask>15</stencilMask>");
	ASSERT_TRUE(pixel);
	// The copy goes through binary first and then XML, so a member lost in either form shows up in
	// it. The loop below applies the same expectations to the node first read and to the copy.
	Ref<PixelOutput> copy = checkedCast<PixelOutput>(readXml(writeXml(checkedCast<PixelOutput>(readBinary(writeBinary(pixel))))));
	ASSERT_TRUE(copy);
	for (const PixelOutput* p : { pixel.ptr(), copy.ptr() })
	{
		EXPECT_EQ(p->getTechnique(), L"Glow");
		EXPECT_EQ(p->getCullMode(), PixelOutput::CmClockWise);
		EXPECT_TRUE(p->getBlendEnable());
		EXPECT_EQ(p->getBlendOperation(), PixelOutput::BoMax);
		EXPECT_EQ(p->getBlendSource(), PixelOutput::BfDestinationAlpha);
		EXPECT_EQ(p->getBlendDestination(), PixelOutput::BfOneMinusSourceColor);
		// Not in the document above, like the depth write and stencil Z-fail settings checked
		// below; these show that defaults survive the trip next to stored values.
		EXPECT_EQ(p->getColorWriteMask(), 7u);
		EXPECT_FALSE(p->getDepthEnable());
		EXPECT_TRUE(p->getDepthWriteEnable());
		EXPECT_EQ(p->getDepthFunction(), PixelOutput::CfGreater);
		EXPECT_TRUE(p->getAlphaTestEnable());
		EXPECT_EQ(p->getAlphaTestFunction(), PixelOutput::CfNotEqual);
		EXPECT_EQ(p->getAlphaTestReference(), -3);
		EXPECT_TRUE(p->getWireframe());
		EXPECT_TRUE(p->getStencilEnable());
		EXPECT_EQ(p->getStencilFail(), PixelOutput::SoDecrement);
		EXPECT_EQ(p->getStencilZFail(), PixelOutput::SoKeep);
		EXPECT_EQ(p->getStencilFunction(), PixelOutput::CfNever);
		// 4000000000 is above 2147483647, so it survives only if the value is carried as unsigned,
		// whereas the alpha reference of -3 needs a signed one.
		EXPECT_EQ(p->getStencilReference(), 4000000000u);
		EXPECT_EQ(p->getStencilMask(), 15u);
	}

	// The mip filter and the U address are left out, so the copy must show their defaults,
	// FtLinear and AdWrap, beside the stored settings.
	Ref<Sampler> sampler = readNode<Sampler>("Sampler", 0,
		"<lookup>LuCube</lookup><minFilter>FtPoint</minFilter><magFilter>FtAnisotropic</magFilter><addressV>AdBorder</addressV>");
	Ref<Sampler> samplerCopy = checkedCast<Sampler>(readBinary(writeBinary(sampler)));
	ASSERT_TRUE(samplerCopy);
	EXPECT_EQ(samplerCopy->getLookup(), Sampler::LuCube);
	EXPECT_EQ(samplerCopy->getMinFilter(), Sampler::FtPoint);
	EXPECT_EQ(samplerCopy->getMipFilter(), Sampler::FtLinear);
	EXPECT_EQ(samplerCopy->getMagFilter(), Sampler::FtAnisotropic);
	EXPECT_EQ(samplerCopy->getAddressU(), Sampler::AdWrap);
	EXPECT_EQ(samplerCopy->getAddressV(), Sampler::AdBorder);

	Ref<VertexInput> input = readNode<VertexInput>("VertexInput", 0,
		"<name>Weights</name><usage>DuColor</usage><type>DtShort4N</type><index>3</index>");
	Ref<VertexInput> inputCopy = checkedCast<VertexInput>(readXml(writeXml(input)));
	ASSERT_TRUE(inputCopy);
	EXPECT_EQ(inputCopy->getName(), L"Weights");
	EXPECT_EQ(inputCopy->getUsage(), DuColor);
	EXPECT_EQ(inputCopy->getType(), DtShort4N);
	EXPECT_EQ(inputCopy->getIndex(), 3);

	// A default texture names no asset: its GUID is written in the invalid form, and reads back invalid.
	Ref<Texture> texture = new Texture();
	EXPECT_FALSE(texture->getExternal().isValid());
	EXPECT_NE(writeXml(texture).find("<external/>"), std::string::npos);
	Ref<Texture> textureCopy = checkedCast<Texture>(readXml(writeXml(texture)));
	ASSERT_TRUE(textureCopy);
	EXPECT_FALSE(textureCopy->getExternal().isValid());
	// A stored GUID is formatted back with its braces, hyphens and upper-case digits, identical to
	// the text it was read from.
	Ref<Texture> named = readNode<Texture>("Texture", 0, "<external>{01234567-89AB-CDEF-0123-456789ABCDEF}</external>");
	ASSERT_TRUE(named);
	EXPECT_EQ(named->getExternal().format(), L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
}

}
