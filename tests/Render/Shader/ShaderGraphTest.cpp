/*
 * Checks how a shader graph ties its edges to pins, finds nodes by class and survives being
 * written and read back. Each graph comes out of the XML deserializer: most tests hand node and
 * edge lists to makeGraph, and two write the document by hand for cases those lists are not used
 * for. An edge names its nodes by position and its pins by text; once the graph is read, findEdge
 * and findSourcePin start from an input pin and lead back to the edge and to the output that feeds
 * it.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Core/Rtti/TypeInfo.h"
#include "Render/Shader/ImmutableNode.h"
#include "Render/Shader/Switch.h"
#include "ShaderGraphTestSupport.h"

namespace korvane::render::test
{
namespace
{

// Every input pin of every node of the graph.
std::vector<const InputPin*> allInputPins(const ShaderGraph& graph)
{
	std::vector<const InputPin*> pins;
	for (uint32_t i = 0; i < graph.getNodes().size(); ++i)
	{
		const Node* node = graph.getNodes()[i];
		for (int32_t p = 0; p < node->getInputPinCount(); ++p)
			pins.push_back(node->getInputPin(p));
	}
	return pins;
}

// Edges in the tests refer to these by index: 0 and 1 are the two sources, 2 is the Add node whose
// "Input1" and "Input2" receive them. Reordering the list changes what those edges mean.
const std::vector<NodeSpec> ThreeNodes = { { "Scalar", "<value>1</value>" }, { "Scalar", "<value>2</value>" }, { "Add", "" } };

}

TEST(ShaderGraphTest, GraphWithoutEdgesFindsNoEdgeForAnyPin)
{
	Ref<ShaderGraph> graph = makeGraph(ThreeNodes, {});
	ASSERT_TRUE(graph);
	ASSERT_EQ(graph->getNodes().size(), 3u);
	for (const InputPin* pin : allInputPins(*graph))
	{
		EXPECT_FALSE(graph->findEdge(pin));
		EXPECT_EQ(graph->findSourcePin(pin), nullptr);
	}
}

TEST(ShaderGraphTest, EdgesResolveTheirPinsByExactName)
{
	// Edge 0 is sound, edge 1 names an output that node 1 lacks, and edge 2 misspells the case of
	// an input. The size check below shows that an edge with an unresolved pin still stays in the
	// edge array, so edge indices match this list.
	Ref<ShaderGraph> graph = makeGraph(ThreeNodes,
		{ { 0, "Output", 2, "Input1" }, { 1, "Missing", 2, "Input2" }, { 1, "Output", 2, "input1" } });
	ASSERT_TRUE(graph);
	ASSERT_EQ(graph->getEdges().size(), 3u);
	const Node* add = graph->getNodes()[2];

	// A source name the node lacks: the edge is found, its source is null.
	const InputPin* input2 = add->findInputPin(L"Input2");
	ASSERT_NE(input2, nullptr);
	Ref<Edge> edge = graph->findEdge(input2);
	ASSERT_TRUE(edge);
	EXPECT_EQ(edge->getSource(), nullptr);
	EXPECT_EQ(graph->findSourcePin(input2), nullptr);

	// "input1" differs only in case: that edge has no destination and "Input1" keeps the first edge.
	EXPECT_EQ(graph->getEdges()[2]->getDestination(), nullptr);
	const InputPin* input1 = add->findInputPin(L"Input1");
	// Were names matched without regard to case, edge 2 would also reach "Input1" and, coming
	// later, would replace edge 0 here.
	EXPECT_EQ(graph->findEdge(input1).ptr(), graph->getEdges()[0]);
	EXPECT_EQ(graph->findSourcePin(input1), graph->getNodes()[0]->getOutputPin(0));
}

TEST(ShaderGraphTest, LaterEdgeToTheSamePinWins)
{
	// Both edges end at "Input1" of node 2, one from node 0 and one from node 1. The lookup keeps
	// one edge per input pin, so the answer must be edge 1 and the output of node 1.
	Ref<ShaderGraph> graph = makeGraph(ThreeNodes, { { 0, "Output", 2, "Input1" }, { 1, "Output", 2, "Input1" } });
	ASSERT_TRUE(graph);
	const InputPin* input1 = graph->getNodes()[2]->findInputPin(L"Input1");
	EXPECT_EQ(graph->findEdge(input1).ptr(), graph->getEdges()[1]);
	EXPECT_EQ(graph->findSourcePin(input1), graph->getNodes()[1]->getOutputPin(0));
}

TEST(ShaderGraphTest, FindNodesOfTakesDerivedTypes)
{
	Ref<ShaderGraph> graph = makeGraph({ { "Scalar", "" }, { "Switch", "" }, { "Add", "" }, { "Switch", "" } }, {});
	ASSERT_TRUE(graph);
	// None of the four nodes is created as a plain ImmutableNode or Node, so the counts of 2 and 4
	// can only come from matching base classes.
	RefArray<Node> immutable;
	EXPECT_EQ(graph->findNodesOf(ImmutableNode::getClassTypeInfo(), immutable), 2u);
	RefArray<Node> all;
	EXPECT_EQ(graph->findNodesOf(Node::getClassTypeInfo(), all), 4u);
	RefArray<Node> switches;
	EXPECT_EQ(graph->findNodesOf(Switch::getClassTypeInfo(), switches), 2u);
	// Matches come out in the order of the node array: positions 1 and 3.
	EXPECT_EQ(switches[0], graph->getNodes()[1]);
	EXPECT_EQ(switches[1], graph->getNodes()[3]);
}

TEST(ShaderGraphTest, GraphReadsBackInBothFormsWithTheSameIndex)
{
	// The "Case 4" pin exists only because of the 4 in the node's cases, so its edge resolves in a
	// copy only if the cases were restored too. The output of node 0 feeds two inputs at once,
	// which is allowed; only an input is limited to one edge.
	Ref<ShaderGraph> graph = makeGraph({ { "Scalar", "<value>1</value>" }, { "Switch", "<cases><item>4</item></cases>" }, { "Add", "" } },
		{ { 0, "Output", 1, "Case 4" }, { 0, "Output", 1, "Select" }, { 1, "Output", 2, "Input1" } });
	ASSERT_TRUE(graph);

	std::vector<Ref<ShaderGraph>> copies = { checkedCast<ShaderGraph>(readBinary(writeBinary(graph))),
		checkedCast<ShaderGraph>(readXml(writeXml(graph))) };
	for (const Ref<ShaderGraph>& copy : copies)
	{
		ASSERT_TRUE(copy);
		ASSERT_EQ(copy->getNodes().size(), 3u);
		ASSERT_EQ(copy->getEdges().size(), 3u);
		for (uint32_t i = 0; i < 3; ++i)
		{
			// A copy must own new nodes, while the class descriptors are shared and can be
			// compared by address.
			EXPECT_NE(copy->getNodes()[i], graph->getNodes()[i]);
			EXPECT_EQ(&copy->getNodes()[i]->getTypeInfo(), &graph->getNodes()[i]->getTypeInfo());
		}
		for (uint32_t i = 0; i < 3; ++i)
		{
			const Edge* e = copy->getEdges()[i];
			const Edge* o = graph->getEdges()[i];
			// Both pins are dereferenced just below, so an unresolved one has to stop the test
			// here.
			ASSERT_NE(e->getSource(), nullptr);
			ASSERT_NE(e->getDestination(), nullptr);
			EXPECT_EQ(e->getSource()->getName(), o->getSource()->getName());
			EXPECT_EQ(e->getDestination()->getName(), o->getDestination()->getName());
			// The same pins of the new nodes, indexed to the same edges.
			EXPECT_EQ(copy->findEdge(e->getDestination()).ptr(), e);
		}
		const Node* select = copy->getNodes()[1];
		// Pins 0 and 2 are the ones the edges name, both fed by node 0. Pin 1 lies between them
		// without an edge and must give null.
		EXPECT_EQ(copy->findSourcePin(select->getInputPin(2)), copy->getNodes()[0]->getOutputPin(0));
		EXPECT_EQ(copy->findSourcePin(select->getInputPin(0)), copy->getNodes()[0]->getOutputPin(0));
		EXPECT_EQ(copy->findSourcePin(select->getInputPin(1)), nullptr);
	}
}

TEST(ShaderGraphTest, UnknownNodeTypeEndsTheNodesAndTheGraphStillReads)
{
	const std::string document =
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.render.ShaderGraph\">\n"
		"\t<nodes>\n"
		"\t\t<item type=\"korvane.render.Scalar\"><value>1</value></item>\n"
		"\t\t<item type=\"korvane.render.NoSuchNode\"/>\n"
		"\t\t<item type=\"korvane.render.Add\"/>\n"
		"\t</nodes>\n"
		"\t<edges/>\n"
		"</object>\n";
	Ref<ShaderGraph> graph = readGraph(document);
	ASSERT_TRUE(graph);
	// Skipping just the unknown item would leave two nodes, Scalar and Add. One node means that
	// reading the array stops at the unknown type and the Add after it is lost as well.
	ASSERT_EQ(graph->getNodes().size(), 1u);
	EXPECT_EQ(std::wstring(graph->getNodes()[0]->getTypeInfo().getName()), L"korvane.render.Scalar");
}

TEST(ShaderGraphTest, EdgeToANodeOutsideTheGraphKeepsItsPinsAlive)
{
	// Stored data whose edge names a node that the node array does not hold.
	const std::string document =
		"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		"<object type=\"korvane.render.ShaderGraph\">\n"
		"\t<nodes>\n"
		"\t\t<item type=\"korvane.render.Add\"/>\n"
		"\t</nodes>\n"
		"\t<edges>\n"
		"\t\t<item type=\"korvane.render.Edge\">\n"
		"\t\t\t<source><node type=\"korvane.render.Scalar\"><value>3</value></node><name>Output</name></source>\n"
		"\t\t\t<destination><node ref=\"/object/nodes/item\"/><name>Input1</name></destination>\n"
		"\t\t</item>\n"
		"\t</edges>\n"
		"</object>\n";
	Ref<ShaderGraph> graph = readGraph(document);
	ASSERT_TRUE(graph);
	// The Scalar is written inside the edge and is not in the node array, so the raw pin pointer
	// stays usable only as long as the graph, through its edge, keeps that node alive.
	const OutputPin* source = graph->findSourcePin(graph->getNodes()[0]->findInputPin(L"Input1"));
	ASSERT_NE(source, nullptr);
	EXPECT_EQ(source->getName(), L"Output");
	EXPECT_EQ(std::wstring(source->getNode()->getTypeInfo().getName()), L"korvane.render.Scalar");
}

}
