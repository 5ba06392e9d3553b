/*
 * Writes a shader resource in binary and in XML, reads it back and compares it with fixed values,
 * then reads hand-written XML with a repeated key and with a malformed number. The helpers
 * sample() and expectSample() are a pair: the values the first one builds are spelled out again in
 * the second, so a change to one needs the same change in the other.
 */
#include <gtest/gtest.h>

#include <string>
#include "../Program/ProgramTestGraphs.h"
#include "Render/Dx9/ProgramResourceDx9.h"
#include "Render/Resource/ShaderResource.h"

namespace korvane::render::test
{
namespace
{

Ref<ShaderResource> sample()
{
	Ref<ShaderResource> resource = new ShaderResource();
	resource->parameterBits()[L"Bright"] = 1;
	resource->parameterBits()[L"Alpha"] = 4;
	Ref<ProgramResourceDx9> program = new ProgramResourceDx9();
	program->pixelShaderHash = 77;
	// Mask 5 is the two bits 1 and 4 together. The combinations hold a graph, no program and a
	// compiled program, and their values 0, 4, 1 are out of order, so a form that sorted them or
	// dropped the empty one would fail.
	resource->techniques().push_back({ L"Default", 5, { { 0, tintedTextureGraph() }, { 4, nullptr }, { 1, program } } });
	resource->techniques().push_back({ L"Depth", 0, {} });
	resource->textures() = { Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}"), Guid(L"{00000000-0000-0000-0000-0000000000FF}") };
	return resource;
}

// A failed ASSERT here returns from this helper only; the calling test goes on with its next step.
void expectSample(const ShaderResource* read)
{
	ASSERT_TRUE(read);
	EXPECT_EQ(read->getParameterBits(), (std::map<std::wstring, uint32_t>{ { L"Alpha", 4 }, { L"Bright", 1 } }));
	ASSERT_EQ(read->getTechniques().size(), 2u);
	const ShaderResource::Technique& first = read->getTechniques()[0];
	EXPECT_EQ(first.name, L"Default");
	EXPECT_EQ(first.parameterMask, 5u);
	ASSERT_EQ(first.combinations.size(), 3u);
	EXPECT_EQ(first.combinations[0].parameterValue, 0u);
	EXPECT_TRUE(checkedCast<ShaderGraph>(first.combinations[0].program));
	EXPECT_EQ(first.combinations[1].parameterValue, 4u);
	EXPECT_FALSE(first.combinations[1].program);
	Ref<ProgramResourceDx9> program = checkedCast<ProgramResourceDx9>(first.combinations[2].program);
	ASSERT_TRUE(program);
	EXPECT_EQ(program->pixelShaderHash, 77u);
	EXPECT_EQ(read->getTechniques()[1].name, L"Depth");
	EXPECT_TRUE(read->getTechniques()[1].combinations.empty());
	ASSERT_EQ(read->getTextures().size(), 2u);
	EXPECT_EQ(read->getTextures()[0], Guid(L"{01234567-89AB-CDEF-0123-456789ABCDEF}"));
	EXPECT_EQ(read->getTextures()[1], Guid(L"{00000000-0000-0000-0000-0000000000FF}"));
}

}

TEST(ShaderResourceTest, BothFormsReadBackWhatWasWritten)
{
	Ref<ShaderResource> resource = sample();
	expectSample(checkedCast<ShaderResource>(readBinary(writeBinary(resource))));
	const std::string xml = writeXml(resource);
	// A round trip alone would still pass if writer and reader both changed an element name, so
	// the names are looked for in the text itself.
	EXPECT_NE(xml.find("<parameterBits>"), std::string::npos);
	EXPECT_NE(xml.find("<parameterValue>"), std::string::npos);
	expectSample(checkedCast<ShaderResource>(readXml(xml)));
}

TEST(ShaderResourceTest, RepeatedBitNameKeepsTheLaterBit)
{
	// The second item replaces the first: the bit ends as 8, not as 1 | 8 = 9, and the repeat does
	// not make the read fail.
	const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<object type=\"korvane.render.ShaderResource\">"
							"<parameterBits><item><first>Bright</first><second>1</second></item>"
							"<item><first>Bright</first><second>8</second></item></parameterBits>"
							"<techniques/><textures/></object>\n";
	Ref<ShaderResource> read = checkedCast<ShaderResource>(readXml(xml));
	ASSERT_TRUE(read);
	EXPECT_EQ(read->getParameterBits(), (std::map<std::wstring, uint32_t>{ { L"Bright", 8 } }));
}

// A member that cannot be read keeps what came before it, and the resource is still read.
TEST(ShaderResourceTest, UnreadableMemberLeavesWhatWasReadBefore)
{
	// Reading breaks off at the mask, after the technique's name, so the half-read technique stays
	// in the list with that name. The document has no textures element, which leaves that list
	// empty.
	const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<object type=\"korvane.render.ShaderResource\">"
							"<parameterBits><item><first>Bright</first><second>2</second></item></parameterBits>"
							"<techniques><item><name>Default</name><parameterMask>notanumber</parameterMask></item></techniques>"
							"</object>\n";
	Ref<ShaderResource> read = checkedCast<ShaderResource>(readXml(xml));
	ASSERT_TRUE(read);
	EXPECT_EQ(read->getParameterBits(), (std::map<std::wstring, uint32_t>{ { L"Bright", 2 } }));
	ASSERT_EQ(read->getTechniques().size(), 1u);
	EXPECT_EQ(read->getTechniques()[0].name, L"Default");
	EXPECT_TRUE(read->getTextures().empty());
}

}
